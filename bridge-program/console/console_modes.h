#pragma once
// The technician console modes "satis", "izle", "kurtar" and "adim": each tests the connection,
// then drives the register step by step on screen.

#include <boost/json.hpp>
#include <string_view>

#include "bridge-program/commands/reply.h"
#include "bridge-program/console/console.h"
#include "bridge-program/console/technician.h"
#include "bridge-program/session/register_session.h"
#include "common/result.h"

namespace dravok::kopru {

bool isConsoleMode(std::string_view mode);

// The frame of every mode: title, connection test, the mode's work, closing the connection and
// waiting for Enter. Returns the exit code: 1 when the connection test failed (no Enter then),
// else 0. A failure inside the mode's work is shown and the mode ends as usual; the connection
// test's own failure (a library that cannot be loaded), a connection text whose port is no
// number and an unknown mode are the error.
Result<int> runConsoleMode(std::string_view mode, std::string_view connection,
                           RegisterSession& session, Console& console);

// The modes' work after a successful connection test; test is the test's reply. Each stops at
// the first exchange that fails.
CmdStatus satis(Technician& t, const Reply& test);
CmdStatus izle(Technician& t, const Reply& test);
CmdStatus kurtar(Technician& t, const Reply& test);
CmdStatus adim(Technician& t, const Reply& test);

// Helpers shared by the modes.
// True when the test reply shows the register in sale mode.
bool inSaleMode(Technician& t, const Reply& test);
// Reads the cashier, logs in and switches to sale mode, as two steps with these numbers.
CmdStatus loginForSale(Technician& t, std::string_view loginStep, std::string_view modeStep);
// "Durum: " and the register's status line (Technician::durum), in cyan.
CmdStatus sayDurum(Technician& t);
// A cash payment of nothing: what an empty receipt needs before it can be closed.
ecr::Members zeroCashPayment();

}  // namespace dravok::kopru
