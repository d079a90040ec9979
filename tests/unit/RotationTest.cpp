#include <gtest/gtest.h>

#include "services/hosting/Rotation.h"

TEST(Rotation, StoredValuesGiveWhatTheHostDoes)
{
    const struct {
        const char* what;
        DWORD files, online, seconds, bytes, bytesHigh, keep, keepDays;
        bool on, isOnline;
        ULONGLONG rotateBytes;
        DWORD kept;
    } rows[] = {
        {"nothing stored", 0, 0, 0, 0, 0, 0, 0, false, false, 0, 0},
        {"a size alone does not turn it on", 0, 1, 0, 4096, 0, 3, 0, false, false, 4096, 3},
        {"on at each start only", 1, 0, 86400, 0, 0, 0, 0, true, false, 0, 0},
        {"on, also while running", 1, 1, 0, 1000, 0, 0, 0, true, true, 1000, 0},
        {"the high word counts above 4 GB", 1, 1, 0, 5, 2, 0, 0, true, true, 0x200000005ULL, 0},
        {"the largest size", 1, 1, 0, MAXDWORD, MAXDWORD, 0, 0, true, true, ~0ULL, 0},
        {"files kept and days", 1, 1, 0, 1000, 0, 7, 30, true, true, 1000, 7},
        // Any value but 0 is "on", as NSSM reads it: it keeps no count and does not rotate online by itself.
        {"a count of before is only on", 3, 0, 0, 1000, 0, 0, 0, true, false, 1000, 0},
        {"NSSM's 8: every rotated file stays", 8, 1, 0, 1000, 0, 0, 0, true, true, 1000, 0},
        {"a count of before with the keep value", 5, 0, 0, 1000, 0, 2, 0, true, false, 1000, 2},
        {"a count of before with days", 2, 1, 60, 1000, 0, 0, 9, true, true, 1000, 0},
    };
    for (const auto& row : rows) {
        hosted::Settings settings;
        settings.rotateFiles = row.files;
        settings.rotateOnline = row.online;
        settings.rotateSeconds = row.seconds;
        settings.rotateBytes = row.bytes;
        settings.rotateBytesHigh = row.bytesHigh;
        settings.rotateKeep = row.keep;
        settings.rotateKeepDays = row.keepDays;
        const hosted::Rotation rotation = hosted::RotationOf(settings);
        EXPECT_EQ(row.on, rotation.on) << row.what;
        EXPECT_EQ(row.isOnline, rotation.online) << row.what;
        EXPECT_EQ(row.seconds, rotation.seconds) << row.what;
        EXPECT_EQ(row.rotateBytes, rotation.bytes) << row.what;
        EXPECT_EQ(row.kept, rotation.keep) << row.what;
        EXPECT_EQ(row.keepDays, rotation.keepDays) << row.what;
    }
}

TEST(Rotation, DefaultsLeaveItOff)
{
    const hosted::Rotation rotation = hosted::RotationOf(hosted::Settings());
    EXPECT_FALSE(rotation.on);
    EXPECT_FALSE(rotation.online);
    EXPECT_EQ(0u, rotation.bytes);
}

TEST(Rotation, TheDelayAndTheClock)
{
    hosted::Settings settings;
    settings.rotateFiles = 1;
    settings.rotateDelay = 30000;
    settings.rotateAt = "daily";
    hosted::Rotation rotation = hosted::RotationOf(settings);
    EXPECT_EQ(30000u, rotation.delay);
    EXPECT_EQ(hosted::RotateAt::Daily, rotation.at);
    EXPECT_FALSE(rotation.online) << "the clock alone rotates at its boundaries only";
    // Rotation off turns the clock off too.
    settings.rotateFiles = 0;
    EXPECT_EQ(hosted::RotateAt::Never, hosted::RotationOf(settings).at);
}

TEST(Rotation, TheWordsOfTheClock)
{
    const struct {
        const char* text;
        bool read;
        hosted::RotateAt at;
    } rows[] = {
        {"", true, hosted::RotateAt::Never},        {"daily", true, hosted::RotateAt::Daily},
        {"Hourly", true, hosted::RotateAt::Hourly}, {"DAILY", true, hosted::RotateAt::Daily},
        {"never", false, hosted::RotateAt::Daily},  {"daily ", false, hosted::RotateAt::Daily},
        {"day", false, hosted::RotateAt::Daily},    {"hourlyx", false, hosted::RotateAt::Daily},
    };
    for (const auto& row : rows) {
        // Left as it was when the text is none of them.
        hosted::RotateAt at = hosted::RotateAt::Daily;
        EXPECT_EQ(row.read, hosted::ParseRotateAt(row.text, &at)) << row.text;
        EXPECT_EQ(row.at, at) << row.text;
    }
    hosted::RotateAt at = hosted::RotateAt::Never;
    EXPECT_FALSE(hosted::ParseRotateAt(std::string("daily\0x", 7), &at)) << "a NUL ends no word";
    EXPECT_EQ(hosted::RotateAt::Never, at);
    EXPECT_STREQ("daily", hosted::RotateAtWord(hosted::RotateAt::Daily));
    EXPECT_STREQ("", hosted::RotateAtWord(hosted::RotateAt::Never));
}
