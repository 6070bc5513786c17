// describe() over a table: the editor's presets, the benchmark's expressions,
// the page's examples and the forms the wording tells apart.
#include <gtest/gtest.h>

#include <string>

#include "cronkit/cron_data.h"
#include "cronkit/describe.h"
#include "cronkit/diagnose.h"
#include "explain_cases.h"

namespace {

using cronkit::CronData;
using explain_cases::Case;

class Describe : public testing::TestWithParam<Case> {};

TEST_P(Describe, WordsTheValueSets) {
  const std::string expression(GetParam().expression);
  const CronData data = CronData::create(expression);
  ASSERT_TRUE(data.is_valid()) << expression;
  EXPECT_EQ(GetParam().text, cronkit::describe(data)) << expression;
  EXPECT_EQ(std::nullopt, cronkit::diagnose(expression));
}

INSTANTIATE_TEST_SUITE_P(Table, Describe, testing::ValuesIn(explain_cases::kDescribed));

TEST(Describe, InvalidRecordGivesEmptyText) {
  EXPECT_EQ("", cronkit::describe(CronData{}));
  EXPECT_EQ("", cronkit::describe(CronData::create("* * * * * *")));
  EXPECT_EQ("", cronkit::describe(CronData::create("0 0 0 30 2 ?")));
}

}  // namespace
