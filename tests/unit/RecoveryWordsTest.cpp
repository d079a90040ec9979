// The recovery words of `korvaldc set NAME recovery ...`.
#include <gtest/gtest.h>

#include "services/settings/RecoveryWords.h"

namespace
{
using namespace settings;

using Words = std::vector<std::string>;

TEST(RecoveryWords, ActionsInOrderWithResetAndCommand)
{
    RecoveryWords recovery;
    std::string problem;
    ASSERT_TRUE(ParseRecoveryWords(Words{"restart/60000", "run/0", "reset=86400", "reboot/4294920000", "none",
                                         "command=C:\\tools\\alert.exe --now"},
                                   recovery, problem))
        << problem;
    ASSERT_EQ(4u, recovery.actions.size());
    EXPECT_EQ(SC_ACTION_RESTART, recovery.actions[0].type);
    EXPECT_EQ(60000u, recovery.actions[0].delayMs);
    EXPECT_EQ(SC_ACTION_RUN_COMMAND, recovery.actions[1].type);
    EXPECT_EQ(0u, recovery.actions[1].delayMs);
    EXPECT_EQ(SC_ACTION_REBOOT, recovery.actions[2].type);
    EXPECT_EQ(kMaxRecoveryDelayMs, recovery.actions[2].delayMs);
    EXPECT_EQ(SC_ACTION_NONE, recovery.actions[3].type);
    EXPECT_TRUE(recovery.resetGiven);
    EXPECT_EQ(86400u, recovery.resetSeconds);
    EXPECT_TRUE(recovery.commandGiven);
    EXPECT_EQ("C:\\tools\\alert.exe --now", recovery.command);

    ASSERT_TRUE(ParseRecoveryWords(Words{}, recovery, problem));
    EXPECT_TRUE(recovery.actions.empty());
    EXPECT_FALSE(recovery.resetGiven || recovery.commandGiven) << "a new parse starts empty";
    ASSERT_TRUE(ParseRecoveryWords(Words{"command=", "reset=4294944000"}, recovery, problem));
    EXPECT_TRUE(recovery.commandGiven);
    EXPECT_EQ("", recovery.command) << "an empty command clears it";
    EXPECT_EQ(kMaxResetSeconds, recovery.resetSeconds);
}

TEST(RecoveryWords, RefusesWhatTheScmFieldsCannotHold)
{
    const struct {
        Words words;
        const char* problem;
    } rows[] = {
        {{"restart/4294920001"}, "restart/ takes a whole number of milliseconds from 0 to 4294920000."},
        {{"run/-1"}, "run/ takes a whole number of milliseconds from 0 to 4294920000."},
        {{"reboot/"}, "reboot/ takes a whole number of milliseconds from 0 to 4294920000."},
        {{"restart/1e3"}, "restart/ takes a whole number of milliseconds from 0 to 4294920000."},
        {{"restart/99999999999999999999"}, "restart/ takes a whole number of milliseconds from 0 to 4294920000."},
        {{"reset=4294944001"}, "reset= takes a whole number of seconds from 0 to 4294944000."},
        {{"reset="}, "reset= takes a whole number of seconds from 0 to 4294944000."},
        {{"restart"},
         "Unknown recovery action: restart (none, restart/MS, run/MS, reboot/MS, reset=SECONDS, command=TEXT)."},
        {{"none/5"},
         "Unknown recovery action: none/5 (none, restart/MS, run/MS, reboot/MS, reset=SECONDS, command=TEXT)."},
        {{"Restart/5"},
         "Unknown recovery action: Restart/5 (none, restart/MS, run/MS, reboot/MS, reset=SECONDS, command=TEXT)."},
    };
    for (const auto& row : rows) {
        RecoveryWords recovery;
        std::string problem;
        EXPECT_FALSE(ParseRecoveryWords(row.words, recovery, problem)) << row.words[0];
        EXPECT_EQ(row.problem, problem) << row.words[0];
    }
}

} // namespace
