#include "host/loaded_library.h"

#include <gtest/gtest.h>

#include <string>

#include "common/failure.h"

namespace morv {
namespace {

// A library or a symbol that is not there fails with words that say which, and what it was for.
TEST(LoadedLibrary, NamesWhatIsMissing) {
  try {
    const LoadedLibrary missing("libmorv-none.so.9", "picture library");
    ADD_FAILURE() << "a missing library loaded";
  } catch (const Failure& failure) {
    EXPECT_EQ(std::string(failure.what())
                  .rfind("the picture library (libmorv-none.so.9) cannot be "
                         "loaded: ",
                         0),
              0u)
        << failure.what();
  }
  const LoadedLibrary c("libc.so.6", "C library");
  using Strlen = std::size_t (*)(const char*);
  EXPECT_EQ(c.symbol<Strlen>("strlen")("four"), 4u);
  try {
    c.symbol<void*>("morv_no_such_symbol");
    ADD_FAILURE() << "a missing symbol was found";
  } catch (const Failure& failure) {
    EXPECT_EQ(std::string(failure.what())
                  .rfind("the C library (libc.so.6) has no morv_no_such_symbol", 0),
              0u)
        << failure.what();
  }
}

}  // namespace
}  // namespace morv
