#pragma once
// The last receipt that "/print" sent to a printer, kept in memory for the status page's picture.

#include <mutex>
#include <string>

namespace dravok::print {

class LastReceipt {
 public:
  // The bytes of a receipt the spooler took, on paper `widthDots` wide; replaces the one before.
  void keep(std::string escpos, int widthDots);

  // Its PNG picture; empty while no receipt has been printed.
  std::string png() const;

 private:
  mutable std::mutex mutex_;
  std::string escpos_;
  int widthDots_ = 0;
};

}  // namespace dravok::print
