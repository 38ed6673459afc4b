// Boost.URL's compiled part, built here once: the library is used header-only.
#include <boost/url/src.hpp>
