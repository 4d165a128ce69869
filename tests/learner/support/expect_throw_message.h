#ifndef MARLIN_TESTS_LEARNER_SUPPORT_EXPECT_THROW_MESSAGE_H
#define MARLIN_TESTS_LEARNER_SUPPORT_EXPECT_THROW_MESSAGE_H

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

namespace marlin {

namespace marlin_testing {

// Runs `statement` and succeeds when it throws exactly `Exception` (not a
// type derived from it) whose `message` is `expected`.
template <class Exception, class Statement>
::testing::AssertionResult throws_with_message(Statement&& statement, const char* type_name,
                                               const std::string& expected) {
  try {
    statement();
  } catch (const Exception& e) {
    if (typeid(e) != typeid(Exception))
      return ::testing::AssertionFailure()
             << "threw " << typeid(e).name() << ", a type derived from " << type_name;
    const std::string got = e.message ? e.message : "<null>";
    if (got != expected)
      return ::testing::AssertionFailure()
             << type_name << " with message \"" << got << "\", expected \"" << expected << "\"";
    return ::testing::AssertionSuccess();
  } catch (...) {
    return ::testing::AssertionFailure() << "threw something other than " << type_name;
  }
  return ::testing::AssertionFailure() << "threw nothing, expected " << type_name;
}

}  // namespace marlin_testing

// EXPECT_THROW_MESSAGE(statement, exception_type, "message"): the statement
// throws that very type, carrying that message.
#define EXPECT_THROW_MESSAGE(statement, exception_type, expected)                       \
  EXPECT_TRUE(marlin_testing::throws_with_message<exception_type>([&] { statement; }, \
                                                                    #exception_type, expected))

}  // namespace marlin

#endif
