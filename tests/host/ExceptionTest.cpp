/*
 * Checks what code that catches a Tarsel exception can rely on: which handlers match, and which
 * values arrive with it. ThrowDescribed is the one source of exceptions here, and the tests look
 * at what it throws through different handlers and through an exception_ptr. kThrowLine ties the
 * reported throw line to its position in the source. The last test takes the call stack text by
 * itself.
 */
#include <Tarsel/CallStack.h>
#include <Tarsel/Exception.h>
#include <Tarsel/Throw.h>

#include <algorithm>
#include <string>
#include <type_traits>
#include <typeinfo>

#include <boost/exception/diagnostic_information.hpp>
#include <boost/exception/get_error_info.hpp>
#include <gtest/gtest.h>

#include "../support/CaughtException.h"

using Tarsel::Core::CoreException;
using Tarsel::Core::IOException;

namespace {

// The TARSEL_THROW below must stay exactly five lines under this one: a line added or removed in
// between, even a comment, makes each comparison with kThrowLine fail.
constexpr int kThrowLine = __LINE__ + 5;
[[noreturn]] void ThrowDescribed() {
  IOException exception;
  exception << Tarsel::ErrorDescription("Write '/tmp/out.txt' failed")
            << Tarsel::ErrorCallStack(Tarsel::GetCallStack());
  TARSEL_THROW(exception);
}

// ThrowDescribed never returns, so false means that the exception came but only the catch-all took
// it.
template <class Handler>
bool Catches() {
  try {
    ThrowDescribed();
  } catch (const Handler&) {
    return true;
  } catch (...) {
  }
  return false;
}

} // namespace

// is_base_of holds for private and ambiguous bases too, which no handler would match;
// IsCaughtAsEachOfItsBases covers that at run time.
static_assert(std::is_base_of_v<std::exception, Tarsel::Exception>);
static_assert(std::is_base_of_v<boost::exception, Tarsel::Exception>);
static_assert(std::is_base_of_v<Tarsel::Exception, CoreException>);
static_assert(std::is_base_of_v<CoreException, IOException>);
// Every member is Boost's: the classes add no state of their own.
static_assert(sizeof(IOException) == sizeof(CoreException));

TEST(IOException, IsCaughtAsEachOfItsBases) {
  EXPECT_TRUE(Catches<IOException>());
  EXPECT_TRUE(Catches<CoreException>());
  EXPECT_TRUE(Catches<Tarsel::Exception>());
  EXPECT_TRUE(Catches<std::exception>());
  EXPECT_TRUE(Catches<boost::exception>());
}

TEST(IOException, IsThrownInsideTheCloneWrapper) {
  try {
    ThrowDescribed();
  } catch (const std::exception& exception) {
    // Through a reference typeid gives the dynamic type, here the wrapper that lets Boost clone
    // the exception, not IOException itself.
    EXPECT_EQ(typeid(exception), typeid(boost::exception_detail::clone_impl<IOException>));
  }
}

TEST(IOException, WhatIsTheGenericTextNotTheDescription) {
  try {
    ThrowDescribed();
  } catch (const std::exception& exception) {
    // Made into strings because EXPECT_EQ on two char pointers would compare addresses.
    EXPECT_EQ(std::string(exception.what()), std::string(std::exception().what()));
    EXPECT_EQ(std::string(exception.what()).find("/tmp/out.txt"), std::string::npos);
  }
}

TEST(IOException, CarriesItsValuesAndTheThrowSite) {
  try {
    ThrowDescribed();
  } catch (const IOException& exception) {
    EXPECT_EQ(*boost::get_error_info<Tarsel::ErrorDescription>(exception), "Write '/tmp/out.txt' failed");
    EXPECT_FALSE(boost::get_error_info<Tarsel::ErrorCallStack>(exception)->empty());
    // Searched rather than compared whole, so a full signature or a leading folder in the path
    // does no harm.
    EXPECT_NE(std::string(*boost::get_error_info<boost::throw_function>(exception)).find("ThrowDescribed"),
              std::string::npos);
    EXPECT_NE(std::string(*boost::get_error_info<boost::throw_file>(exception)).find("ExceptionTest.cpp"),
              std::string::npos);
    EXPECT_EQ(*boost::get_error_info<boost::throw_line>(exception), kThrowLine);

    const std::string report = boost::diagnostic_information(exception);
    EXPECT_NE(report.find("ExceptionTest.cpp(" + std::to_string(kThrowLine) + ")"), std::string::npos) << report;
    EXPECT_NE(report.find("ThrowDescribed"), std::string::npos) << report;
    EXPECT_NE(report.find("Tarsel::TagDescription"), std::string::npos) << report;
    EXPECT_NE(report.find("Tarsel::TagCallStack"), std::string::npos) << report;
    EXPECT_NE(report.find("Write '/tmp/out.txt' failed"), std::string::npos) << report;
  }
}

TEST(IOException, AFreshOneCarriesNothing) {
  const IOException fresh{};
  // get_error_info answers null for a value never attached.
  EXPECT_EQ(boost::get_error_info<Tarsel::ErrorDescription>(fresh), nullptr);
  EXPECT_EQ(boost::get_error_info<boost::throw_line>(fresh), nullptr);
}

TEST(IOException, SurvivesAnExceptionPtrWithTypeAndValues) {
  const IOException exception = testing_support::CaughtThroughExceptionPtr(ThrowDescribed);
  EXPECT_EQ(*boost::get_error_info<Tarsel::ErrorDescription>(exception), "Write '/tmp/out.txt' failed");
  EXPECT_NE(boost::get_error_info<Tarsel::ErrorCallStack>(exception), nullptr);
  EXPECT_EQ(*boost::get_error_info<boost::throw_line>(exception), kThrowLine);
}

TEST(CallStack, ListsOneFrameALine) {
  const std::string stack = Tarsel::GetCallStack();
  EXPECT_FALSE(stack.empty());
  EXPECT_EQ(stack.back(), '\n');
  // With a newline ending the text, newlines count lines: at least three frames are wanted.
  EXPECT_GT(std::count(stack.begin(), stack.end(), '\n'), 2);
}
