#pragma once
// What a connection needs of its stream beyond reading and writing: the caller's address, and
// closing its sending side or all of it. Specialised per stream (the listener's sockets in
// connection.cpp, Beast's test stream in the tests).

namespace dravok::http::serving {

template <class Stream>
struct StreamOps;

}  // namespace dravok::http::serving
