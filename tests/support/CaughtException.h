#pragma once

#include <Tarsel/Exception.h>

#include <boost/exception_ptr.hpp>
#include <gtest/gtest.h>

namespace testing_support {

// The IOException that `action` throws, for a look at what it carries; a
// test failure, and an empty exception, when it throws none.
template <class Action>
Tarsel::Core::IOException CaughtIOException(Action action) {
  try {
    action();
  } catch (const Tarsel::Core::IOException& exception) {
    return exception;
  }
  ADD_FAILURE() << "no IOException was thrown";
  return {};
}

// The same, after a trip through boost::exception_ptr: captured, rethrown,
// and caught again by its type.
template <class Action>
Tarsel::Core::IOException CaughtThroughExceptionPtr(Action action) {
  boost::exception_ptr captured;
  try {
    action();
  } catch (...) {
    captured = boost::current_exception();
  }
  if (!captured) {
    ADD_FAILURE() << "nothing was thrown";
    return {};
  }
  return CaughtIOException([&] { boost::rethrow_exception(captured); });
}

} // namespace testing_support
