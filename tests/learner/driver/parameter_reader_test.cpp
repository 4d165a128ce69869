/*
 * Feeds short parameter texts to the input operator of parameter_set and checks the fields it sets
 * or the error it throws. Accepted texts go through a table that pairs each text with a check
 * function. Rejected texts go through read_failure, which turns the exception into a labelled
 * string, so kind and message are compared at once. The remaining tests cover where reading stops,
 * very long words and what a failed read leaves in the set.
 */
#include "driver/parameter_reader.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "common/exceptions.h"

namespace marlin {

namespace {

// Lets a reading error pass to the caller, so it suits only texts that are expected to be valid.
parameter_set read_params(const std::string& text) {
  parameter_set p;
  std::istringstream in(text);
  in >> p;
  return p;
}

// "kind: message" of what reading `text` throws, or "none".
std::string read_failure(const std::string& text) {
  // Local to the call, so whatever was stored before a failure is lost here; a test that needs
  // those values must read into its own set.
  parameter_set p;
  std::istringstream in(text);
  try {
    in >> p;
  } catch (const no_number_exception& e) {
    // Handlers are tried from top to bottom. A base type moved above a type derived from it would
    // catch the derived exception too and give it the wrong label.
    return std::string("no_number: ") + e.message;
  } catch (const read_exception& e) {
    return std::string("read: ") + e.message;
  } catch (const general_exception& e) {
    return std::string("general: ") + e.message;
  }
  return "none";
}

// Blanks, tabs, carriage returns, form feeds and comments all count as nothing, so a body made of
// them ends normally and leaves the defaults.
TEST(ParameterSetDefaults, EmptyBodyKeepsDefaultsButForcesNothing) {
  const parameter_set p = read_params("  \n# only a comment\n\t\r\f\n");
  EXPECT_EQ(p.scale_y, 1);
  EXPECT_EQ(p.C, 0.0);
}

// One text and the check for the set it yields. Fields a row does not check may differ from their
// defaults without being noticed.
struct value_case {
  const char* text;
  std::function<void(const parameter_set&)> check;
};

// Every key and alias with the fields it sets.
const std::vector<value_case> value_cases = {
    {"C 2.5", [](const parameter_set& p) { EXPECT_EQ(p.C, 2.5); }},
    {"c 7", [](const parameter_set& p) { EXPECT_EQ(p.C, 7.0); }},
    {"C\n3", [](const parameter_set& p) { EXPECT_EQ(p.C, 3.0); }},
    {"C -4", [](const parameter_set& p) { EXPECT_EQ(p.C, -4.0); }},
    {"L 2",
     [](const parameter_set& p) {
       // Without a sign the key sets both sides.
       EXPECT_EQ(p.Lpos, 2.0);
       EXPECT_EQ(p.Lneg, 2.0);
     }},
    {"L+ 0",
     [](const parameter_set& p) {
       // Zero is allowed for one side, while "L 0" is rejected in the failure table. The other
       // side keeps its default of 1.
       EXPECT_EQ(p.Lpos, 0.0);
       EXPECT_EQ(p.Lneg, 1.0);
     }},
    {"Lpos 3",
     [](const parameter_set& p) {
       EXPECT_EQ(p.Lpos, 3.0);
       EXPECT_EQ(p.Lneg, 1.0);
     }},
    {"L- 0",
     [](const parameter_set& p) {
       EXPECT_EQ(p.Lneg, 0.0);
       EXPECT_EQ(p.Lpos, 1.0);
     }},
    {"Lneg 4",
     [](const parameter_set& p) {
       EXPECT_EQ(p.Lneg, 4.0);
       EXPECT_EQ(p.Lpos, 1.0);
     }},
    {"epsilon 0.1 epsilon- 0.2",
     [](const parameter_set& p) {
       // The row shows that epsilon reaches the positive side and that a following epsilon-
       // decides the negative one.
       EXPECT_EQ(p.epsilon_pos, 0.1);
       EXPECT_EQ(p.epsilon_neg, 0.2);
     }},
    {"epsilon+ 0.3",
     [](const parameter_set& p) {
       EXPECT_EQ(p.epsilon_pos, 0.3);
       EXPECT_EQ(p.epsilon_neg, 0.0);
     }},
    {"distribution",
     [](const parameter_set& p) {
       // The distribution key switches on is_pattern as well; a later regression, as in the next
       // row, clears is_pattern but leaves is_distribution set.
       EXPECT_EQ(p.is_distribution, 1);
       EXPECT_EQ(p.is_pattern, 1);
     }},
    {"distribution regression",
     [](const parameter_set& p) {
       EXPECT_EQ(p.is_distribution, 1);
       EXPECT_EQ(p.is_pattern, 0);
     }},
    {"unbiased", [](const parameter_set& p) { EXPECT_EQ(p.biased, 0); }},
    {"unbiased biased", [](const parameter_set& p) { EXPECT_EQ(p.biased, 1); }},
    {"balance_cost", [](const parameter_set& p) { EXPECT_EQ(p.balance_cost, 1); }},
    {"nu 0.4",
     [](const parameter_set& p) {
       // Giving a value for nu also sets is_nu, the flag by which a nu machine is chosen.
       EXPECT_EQ(p.nu, 0.4);
       EXPECT_EQ(p.is_nu, 1);
     }},
    {"quadraticLoss+",
     [](const parameter_set& p) {
       EXPECT_EQ(p.quadraticLoss_pos, 1);
       EXPECT_EQ(p.quadraticLoss_neg, 0);
     }},
    {"quadraticloss+",
     [](const parameter_set& p) {
       // The spelling with a small l is an alias. With a sign only that side changes, without one
       // both do.
       EXPECT_EQ(p.quadraticLoss_pos, 1);
       EXPECT_EQ(p.quadraticLoss_neg, 0);
     }},
    {"quadraticLoss-",
     [](const parameter_set& p) {
       EXPECT_EQ(p.quadraticLoss_pos, 0);
       EXPECT_EQ(p.quadraticLoss_neg, 1);
     }},
    {"quadraticloss-",
     [](const parameter_set& p) {
       EXPECT_EQ(p.quadraticLoss_pos, 0);
       EXPECT_EQ(p.quadraticLoss_neg, 1);
     }},
    {"quadraticLoss",
     [](const parameter_set& p) {
       EXPECT_EQ(p.quadraticLoss_pos, 1);
       EXPECT_EQ(p.quadraticLoss_neg, 1);
     }},
    {"quadraticloss",
     [](const parameter_set& p) {
       EXPECT_EQ(p.quadraticLoss_pos, 1);
       EXPECT_EQ(p.quadraticLoss_neg, 1);
     }},
    {"search_C golden", [](const parameter_set& p) { EXPECT_EQ(p.search_C, 'g'); }},
    {"search_by balanced_accuracy", [](const parameter_set& p) { EXPECT_EQ(p.search_by, 'b'); }},
    {"search_by auc", [](const parameter_set& p) { EXPECT_EQ(p.search_by, 'u'); }},
    {"search_by auc\nsearch_by accuracy",
     [](const parameter_set& p) { EXPECT_EQ(p.search_by, 'a'); }},
    {"cv_groups", [](const parameter_set& p) { EXPECT_EQ(p.cv_groups, 1); }},
    {"fold_weights", [](const parameter_set& p) { EXPECT_EQ(p.fold_weights, 1); }},
    {"format gyx",
     [](const parameter_set& p) {
       // Positions count from 1 in the order of the letters, so "gyx" puts the group first, y
       // second and x third. A letter that is not given has position 0, as the "xa" row shows for
       // y.
       EXPECT_EQ(p.default_format.where_group, 1);
       EXPECT_EQ(p.default_format.where_y, 2);
       EXPECT_EQ(p.default_format.where_x, 3);
     }},
    {"search_C Grid", [](const parameter_set& p) { EXPECT_EQ(p.search_C, 'g'); }},
    {"search_c a", [](const parameter_set& p) { EXPECT_EQ(p.search_C, 'a'); }},
    {"search_C Additive", [](const parameter_set& p) { EXPECT_EQ(p.search_C, 'a'); }},
    {"search_C m", [](const parameter_set& p) { EXPECT_EQ(p.search_C, 'm'); }},
    {"search_C Mult", [](const parameter_set& p) { EXPECT_EQ(p.search_C, 'm'); }},
    {"search_C g search_C none", [](const parameter_set& p) { EXPECT_EQ(p.search_C, 'n'); }},
    {"search_C N", [](const parameter_set& p) { EXPECT_EQ(p.search_C, 'n'); }},
    {"search_stop 12", [](const parameter_set& p) { EXPECT_EQ(p.search_stop, 12); }},
    {"Cmin 0", [](const parameter_set& p) { EXPECT_EQ(p.Cmin, 0.0); }},
    {"cmin 0.5", [](const parameter_set& p) { EXPECT_EQ(p.Cmin, 0.5); }},
    {"Cmax 100", [](const parameter_set& p) { EXPECT_EQ(p.Cmax, 100.0); }},
    {"cmax 50", [](const parameter_set& p) { EXPECT_EQ(p.Cmax, 50.0); }},
    {"Cdelta 2", [](const parameter_set& p) { EXPECT_EQ(p.Cdelta, 2.0); }},
    {"cdelta 0.25", [](const parameter_set& p) { EXPECT_EQ(p.Cdelta, 0.25); }},
    {"pattern",
     [](const parameter_set& p) {
       // Class targets are not scaled, so pattern clears scale_y, which is 1 by default.
       EXPECT_EQ(p.is_pattern, 1);
       EXPECT_EQ(p.scale_y, 0);
     }},
    {"pattern scale",
     [](const parameter_set& p) {
       // Asking for scaling after pattern scales the attributes but must not bring back the
       // scaling of the targets.
       EXPECT_EQ(p.scale, 1);
       EXPECT_EQ(p.scale_y, 0);
     }},
    {"pattern regression",
     [](const parameter_set& p) {
       // Going back to regression restores the target scaling that pattern had cleared.
       EXPECT_EQ(p.is_pattern, 0);
       EXPECT_EQ(p.scale_y, 1);
     }},
    {"no_scale",
     [](const parameter_set& p) {
       EXPECT_EQ(p.scale, 0);
       EXPECT_EQ(p.scale_y, 0);
     }},
    {"no_scale scale",
     [](const parameter_set& p) {
       // Without pattern, scale undoes both effects of no_scale; compare "pattern scale", where
       // scale_y stays 0.
       EXPECT_EQ(p.scale, 1);
       EXPECT_EQ(p.scale_y, 1);
     }},
    {"scale_magnitude",
     [](const parameter_set& p) {
       // Scaling by magnitude implies scaling, so no separate scale word is needed.
       EXPECT_EQ(p.scale, 1);
       EXPECT_EQ(p.scale_y, 1);
       EXPECT_EQ(p.scale_magnitude, 1);
     }},
    {"pattern scale_magnitude",
     [](const parameter_set& p) {
       EXPECT_EQ(p.scale_magnitude, 1);
       EXPECT_EQ(p.scale_y, 0);
     }},
    // The last scaling word wins.
    {"scale_magnitude scale",
     [](const parameter_set& p) {
       // A plain scale after scale_magnitude keeps scaling on but drops the magnitude variant.
       EXPECT_EQ(p.scale, 1);
       EXPECT_EQ(p.scale_magnitude, 0);
     }},
    {"scale_magnitude no_scale",
     [](const parameter_set& p) {
       EXPECT_EQ(p.scale, 0);
       EXPECT_EQ(p.scale_magnitude, 0);
     }},
    {"cross_validation 4", [](const parameter_set& p) { EXPECT_EQ(p.cross_validation, 4); }},
    {"cv\nC 1",
     [](const parameter_set& p) {
       // A line end or the end of input right after the key means 10 folds, and reading goes on
       // with the next key. With a blank after the key a number is required, even from the next
       // line: "cv \n7" gives 7 and "cv x" is an error.
       EXPECT_EQ(p.cross_validation, 10);
       EXPECT_EQ(p.C, 1.0);
     }},
    {"cross_validation\n", [](const parameter_set& p) { EXPECT_EQ(p.cross_validation, 10); }},
    {"cv 5\n", [](const parameter_set& p) { EXPECT_EQ(p.cross_validation, 5); }},
    {"cv \n7\n", [](const parameter_set& p) { EXPECT_EQ(p.cross_validation, 7); }},
    {"cv 0", [](const parameter_set& p) { EXPECT_EQ(p.cross_validation, 0); }},
    // Line ends from other systems and a missing last line feed.
    {"cv\r\nC 2",
     [](const parameter_set& p) {
       // The carriage return has to count as a line end here; otherwise the reader would look for
       // a number and meet C.
       EXPECT_EQ(p.cross_validation, 10);
       EXPECT_EQ(p.C, 2.0);
     }},
    {"cv", [](const parameter_set& p) { EXPECT_EQ(p.cross_validation, 10); }},
    {"cv_window 3",
     [](const parameter_set& p) {
       // A window relies on the order of the examples, so it switches cv_inorder on. The reverse
       // does not hold: cv_inorder alone leaves the window at 0.
       EXPECT_EQ(p.cv_window, 3);
       EXPECT_EQ(p.cv_inorder, 1);
     }},
    {"cv_inorder",
     [](const parameter_set& p) {
       EXPECT_EQ(p.cv_inorder, 1);
       EXPECT_EQ(p.cv_window, 0);
     }},
    {"working_set_size 2", [](const parameter_set& p) { EXPECT_EQ(p.working_set_size, 2); }},
    {"max_iterations 0", [](const parameter_set& p) { EXPECT_EQ(p.max_iterations, 0); }},
    {"shrink_const 1", [](const parameter_set& p) { EXPECT_EQ(p.shrink_const, 1); }},
    {"descend 0", [](const parameter_set& p) { EXPECT_EQ(p.descend, 0.0); }},
    {"is_zero 1,5", [](const parameter_set& p) { EXPECT_EQ(p.is_zero, 1.5); }},
    {"is_zero 0.25", [](const parameter_set& p) { EXPECT_EQ(p.is_zero, 0.25); }},
    {"is_zero 2e-3", [](const parameter_set& p) { EXPECT_DOUBLE_EQ(p.is_zero, 0.002); }},
    {"kernel_cache 4096", [](const parameter_set& p) { EXPECT_EQ(p.kernel_cache, 4096); }},
    {"kernel_cache 0", [](const parameter_set& p) { EXPECT_EQ(p.kernel_cache, 0); }},
    {"convergence_epsilon 0",
     [](const parameter_set& p) { EXPECT_EQ(p.convergence_epsilon, 0.0); }},
    {"convergence_epsilon 0,5",
     [](const parameter_set& p) { EXPECT_EQ(p.convergence_epsilon, 0.5); }},
    {"verbosity -2", [](const parameter_set& p) { EXPECT_EQ(p.verbosity, -2); }},
    {"min_prediction -1.5",
     [](const parameter_set& p) {
       // Negative values are valid here, so a separate flag records that a bound was given.
       EXPECT_EQ(p.min_prediction, -1.5);
       EXPECT_EQ(p.use_min_prediction, 1);
     }},
    {"print_w", [](const parameter_set& p) { EXPECT_EQ(p.print_w, 1); }},
    {"loo_estim", [](const parameter_set& p) { EXPECT_EQ(p.loo_estim, 1); }},
    {"loo_estim no_loo_estim", [](const parameter_set& p) { EXPECT_EQ(p.loo_estim, 0); }},
    {"C 1 C 2", [](const parameter_set& p) { EXPECT_EQ(p.C, 2.0); }},
    // Comments: a whole line, and after a value on the same line.
    {"# C 9\nC 2 # L 5\nL 3",
     [](const parameter_set& p) {
       // A comment runs to the end of its line: "L 5" is skipped, and L takes the 3 from the next
       // line.
       EXPECT_EQ(p.C, 2.0);
       EXPECT_EQ(p.Lpos, 3.0);
     }},
    {"C 2#L 5\nL 3",
     [](const parameter_set& p) {
       // The # ends the number even without a blank before it.
       EXPECT_EQ(p.C, 2.0);
       EXPECT_EQ(p.Lpos, 3.0);
     }},
    {"format xa",
     [](const parameter_set& p) {
       EXPECT_EQ(p.default_format.sparse, 0);
       EXPECT_EQ(p.default_format.where_x, 1);
       EXPECT_EQ(p.default_format.where_alpha, 2);
       EXPECT_EQ(p.default_format.where_y, 0);
     }},
    {"format ayx",
     [](const parameter_set& p) {
       EXPECT_EQ(p.default_format.where_alpha, 1);
       EXPECT_EQ(p.default_format.where_y, 2);
       EXPECT_EQ(p.default_format.where_x, 3);
     }},
    {"format sparse",
     [](const parameter_set& p) {
       // The word sparse sets only its flag. The positions are those of the default yx, y first
       // and x second.
       EXPECT_EQ(p.default_format.sparse, 1);
       EXPECT_EQ(p.default_format.where_x, 2);
       EXPECT_EQ(p.default_format.where_y, 1);
     }},
    {"format xya format sparse",
     [](const parameter_set& p) {
       // Positions from an earlier format key survive a later sparse.
       EXPECT_EQ(p.default_format.sparse, 1);
       EXPECT_EQ(p.default_format.where_x, 1);
       EXPECT_EQ(p.default_format.where_y, 2);
       EXPECT_EQ(p.default_format.where_alpha, 3);
     }},
    {"format sparse format x",
     [](const parameter_set& p) {
       // A format given in letters replaces everything: it clears sparse and also resets y, which
       // the default had at 1, to 0.
       EXPECT_EQ(p.default_format.sparse, 0);
       EXPECT_EQ(p.default_format.where_x, 1);
       EXPECT_EQ(p.default_format.where_y, 0);
     }},
    {"delimiter ','", [](const parameter_set& p) { EXPECT_EQ(p.default_format.delimiter, ','); }},
    {"delimiter ;", [](const parameter_set& p) { EXPECT_EQ(p.default_format.delimiter, ';'); }},
    {"delimiter ; C 4",
     [](const parameter_set& p) {
       EXPECT_EQ(p.default_format.delimiter, ';');
       EXPECT_EQ(p.C, 4.0);
     }},
    // A quoted space: both quotes are taken, reading goes on after them.
    {"delimiter ; delimiter ' ' C 4",
     [](const parameter_set& p) {
       // The semicolon is set first because a bare delimiter key also yields a space; the row thus
       // proves that the quoted space was really read.
       EXPECT_EQ(p.default_format.delimiter, ' ');
       EXPECT_EQ(p.C, 4.0);
     }},
    {"delimiter", [](const parameter_set& p) { EXPECT_EQ(p.default_format.delimiter, ' '); }},
};

// Each row starts from a fresh set, so no row depends on what another one left behind.
TEST(ParameterSetReader, EveryKeySetsItsFields) {
  for (const value_case& c : value_cases) {
    SCOPED_TRACE(c.text);
    parameter_set p;
    std::istringstream in(c.text);
    // A reading error ends the test at once, since checks on a half-filled set would only add
    // misleading failures.
    ASSERT_NO_THROW(in >> p);
    c.check(p);
  }
}

// The blanks before the @ are consumed but the @ is not, so whoever reads the stream next finds
// the whole section word.
TEST(ParameterSetReader, StopsBeforeTheNextSectionWithoutConsumingIt) {
  parameter_set p;
  std::istringstream in("C 1\n  @kernel\ntype dot\n");
  in >> p;
  EXPECT_EQ(p.C, 1.0);
  std::string rest;
  std::getline(in, rest);
  EXPECT_EQ(rest, "@kernel");
}

TEST(ParameterSetReader, AnAtInsideAWordDoesNotEndTheSection) {
  // Only an "@" that starts a word ends the body; here it is the key itself.
  EXPECT_EQ(read_failure("C 1 L@x 2"), "read: Unknown parameter: L@x");
}

// The expected string carries the label that read_failure puts in front, so a wrong exception type
// fails even when the message is right.
struct failure_case {
  const char* text;
  const char* expected;
};

// These messages use the main name of a key, not the alias typed: "Lpos -0.5" reports 'L+' and "cv
// -2" reports 'cross_validation'. search_C goes by the first letter in either case, so only x, b
// and 1 fail, while search_by wants the exact word and rejects "AUC". In "convergence_epsilon
// -0,1" the comma is accepted as decimal point, so it is the sign that fails.
TEST(ParameterSetReader, RejectsInvalidValuesWithTheParameterNamed) {
  const std::vector<failure_case> cases = {
      {"delimiter 5", "read: Invalid delimiter for examples"},
      {"delimiter '-'", "read: Invalid delimiter for examples"},
      {"L 0", "read: Invalid value for parameter 'L'"},
      {"L -1", "read: Invalid value for parameter 'L'"},
      {"L+ -1", "read: Invalid value for parameter 'L+'"},
      {"Lpos -0.5", "read: Invalid value for parameter 'L+'"},
      {"L- -1", "read: Invalid value for parameter 'L-'"},
      {"Lneg -2", "read: Invalid value for parameter 'L-'"},
      {"epsilon -0.1", "read: Invalid value for parameter 'epsilon'"},
      {"epsilon+ -1", "read: Invalid value for parameter 'epsilon+'"},
      {"epsilon- -1", "read: Invalid value for parameter 'epsilon-'"},
      {"nu -0.5", "read: Invalid value for parameter 'nu'"},
      {"search_C x", "read: Invalid value for parameter 'search_C'"},
      {"search_c b", "read: Invalid value for parameter 'search_C'"},
      {"search_C 1", "read: Invalid value for parameter 'search_C'"},
      {"search_by AUC", "read: Invalid value for parameter 'search_by'"},
      {"search_by balanced", "read: Invalid value for parameter 'search_by'"},
      {"search_stop -1", "read: Invalid value for parameter 'search_stop'"},
      {"Cmin -1", "read: Invalid value for parameter 'Cmin'"},
      {"cmin -1", "read: Invalid value for parameter 'Cmin'"},
      {"Cmax 0", "read: Invalid value for parameter 'Cmax'"},
      {"cmax -3", "read: Invalid value for parameter 'Cmax'"},
      {"Cdelta 0", "read: Invalid value for parameter 'Cdelta'"},
      {"cdelta -1", "read: Invalid value for parameter 'Cdelta'"},
      {"cross_validation -1", "read: Invalid value for parameter 'cross_validation'"},
      {"cv -2", "read: Invalid value for parameter 'cross_validation'"},
      {"cv_window -1", "read: Invalid value for parameter 'cv_window'"},
      {"working_set_size 1", "read: Invalid value for parameter 'working_set_size'"},
      {"max_iterations -1", "read: Invalid value for parameter 'max_iterations'"},
      {"shrink_const 0", "read: Invalid value for parameter 'shrink_const'"},
      {"descend -1e-3", "read: Invalid value for parameter 'descend'"},
      {"is_zero 0", "read: Invalid value for parameter 'is_zero'"},
      {"is_zero -1", "read: Invalid value for parameter 'is_zero'"},
      {"kernel_cache -1", "read: Invalid value for parameter 'kernel_cache'"},
      {"convergence_epsilon -0,1", "read: Invalid value for parameter 'convergence_epsilon'"},
  };
  for (const failure_case& c : cases) {
    EXPECT_EQ(read_failure(c.text), c.expected) << c.text;
  }
}

// Keys are case-sensitive except where an alias exists: search_c is known, Search_C is not. A
// format of valid letters without x gets its own message; unknown or repeated letters get the
// general one.
TEST(ParameterSetReader, RejectsUnknownKeysAndBadFormats) {
  const std::vector<failure_case> cases = {
      {"foo", "read: Unknown parameter: foo"},
      {"C 1\nPattern", "read: Unknown parameter: Pattern"},
      {"Search_C g", "read: Unknown parameter: Search_C"},
      // A comma is no decimal point for an ordinary double value: the rest
      // of the number becomes the next key.
      {"C 1,5", "read: Unknown parameter: ,5"},
      {"format y", "read: Invalid default format for examples: x must be given"},
      {"format ya", "read: Invalid default format for examples: x must be given"},
      {"format xb", "read: Invalid default format for examples"},
      {"format X", "read: Invalid default format for examples"},
      {"format xyz", "read: Invalid default format for examples"},
      // A repeated letter would place an item beyond the three positions.
      {"format xx", "read: Invalid default format for examples"},
      {"format xyxy", "read: Invalid default format for examples"},
  };
  for (const failure_case& c : cases) {
    EXPECT_EQ(read_failure(c.text), c.expected) << c.text;
  }
}

// Covers missing values, words that are no numbers and numbers out of range: 1e999 is too large
// for a double, 3000000000 exceeds the int maximum of 2147483647, and -2147483649 lies one below
// the minimum. Here the message names the key as it was typed, so "c" and "cv" appear under their
// aliases. A comment after a key does not count as its value.
TEST(ParameterSetReader, UnreadableValuesEndReadingWithAClearMessage) {
  const std::vector<failure_case> cases = {
      {"C abc", "read: Could not read a value for parameter 'C'"},
      {"c", "read: Could not read a value for parameter 'c'"},
      {"L x", "read: Could not read a value for parameter 'L'"},
      {"nu\n", "read: Could not read a value for parameter 'nu'"},
      {"Cmax 1e999", "read: Could not read a value for parameter 'Cmax'"},
      {"max_iterations 3000000000", "read: Could not read a value for parameter 'max_iterations'"},
      {"kernel_cache -2147483649", "read: Could not read a value for parameter 'kernel_cache'"},
      {"working_set_size ten", "read: Could not read a value for parameter 'working_set_size'"},
      {"cv x", "read: Could not read a value for parameter 'cv'"},
      {"cv_window", "read: Could not read a value for parameter 'cv_window'"},
      {"verbosity\n# no value\n", "read: Could not read a value for parameter 'verbosity'"},
      {"min_prediction", "read: Could not read a value for parameter 'min_prediction'"},
      {"search_C", "read: Could not read a value for parameter 'search_C'"},
      {"format", "read: Could not read a value for parameter 'format'"},
      {"is_zero", "read: Could not read a value for parameter 'is_zero'"},
      {"convergence_epsilon  \n",
       "read: Could not read a value for parameter 'convergence_epsilon'"},
  };
  for (const failure_case& c : cases) {
    EXPECT_EQ(read_failure(c.text), c.expected) << c.text;
  }
}

// These two keys take a whole word and convert it, which is how they can accept a decimal comma. A
// trailing character therefore spoils the entire value, whereas "C 1,5" stores 1 and stumbles over
// the rest. With no word at all the error is the ordinary read_exception.
TEST(ParameterSetReader, NumberWordsThatAreNoNumbersThrowWithAnEmptyMessage) {
  const std::vector<failure_case> cases = {
      {"is_zero abc", "no_number: "},
      {"is_zero 1e-5x", "no_number: "},
      {"convergence_epsilon 0.1.2", "no_number: "},
  };
  for (const failure_case& c : cases) {
    EXPECT_EQ(read_failure(c.text), c.expected) << c.text;
  }
}

TEST(ParameterSetReader, WordsAndCommentsOfAnyLengthAreReadWhole) {
  const std::string long_word(20000, 'k');
  // The comment ends in "L 0", which is an invalid setting. If a long comment were cut off and its
  // tail read as parameters, the error would name L instead of the long word.
  const std::string long_comment = "#" + std::string(20000, 'c') + " L 0\n";
  EXPECT_EQ(read_failure(long_comment + long_word), "read: Unknown parameter: " + long_word);
}

// Fields are stored as they are read and not rolled back, so after catching the exception a caller
// holds a partly filled set.
TEST(ParameterSetReader, ValuesBeforeAFailureStay) {
  parameter_set p;
  std::istringstream in("C 5\nL 0\n");
  EXPECT_THROW(in >> p, read_exception);
  EXPECT_EQ(p.C, 5.0);
}

}  // namespace

}  // namespace marlin
