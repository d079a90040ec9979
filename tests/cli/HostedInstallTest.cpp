// korvaldc install --hosted|--not-hosted and korvaldc host NAME PROGRAM.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli/Korvaldc.h"

namespace
{
std::string Program()
{
    return support::BinDir() + "\\kv_console.exe";
}

TEST(HostedInstall, AProgramThatIsNotAServiceNeedsTheScriptToChoose)
{
    support::ServiceCleanup cleanup;
    const std::string name = cleanup.Add(support::UniqueName("KvHa"));
    const cli::Run asked = cli::Korvaldc({"install", name, Program()});
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), asked.exitCode);
    ASSERT_EQ(1u, asked.ErrLines().size()) << asked.err;
    EXPECT_EQ(Program() + " is not a service program: Windows would end it about 30 seconds after each start. "
                          "Yes: install it hosted by Korvald, which runs it as a service. No: install it as it is. "
                          "Cancel: install nothing. Give --hosted or --not-hosted.",
              asked.ErrLines()[0]);
    EXPECT_FALSE(support::ServiceExists(name));

    const cli::Run both = cli::Korvaldc({"install", name, Program(), "--hosted", "--not-hosted"});
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), both.exitCode);
    EXPECT_FALSE(support::ServiceExists(name));

    const cli::Run plain = cli::Korvaldc({"install", name, Program(), "--not-hosted"});
    ASSERT_EQ(0u, plain.exitCode) << plain.err;
    std::string imagePath;
    ASSERT_TRUE(support::ReadString(name, "ImagePath", imagePath));
    EXPECT_EQ(Program(), imagePath);
    EXPECT_FALSE(support::HasValue(name + "\\Parameters", "Application"));
}

TEST(HostedInstall, HostedServicesRunKorvaldcHostWithTheProgramInParameters)
{
    support::ServiceCleanup cleanup;
    const std::string installed = cleanup.Add(support::UniqueName("KvHb"));
    const std::string hosted = cleanup.Add(support::UniqueName("KvHc"));
    const cli::Run install = cli::Korvaldc({"install", installed, Program() + " --interval 50", "--hosted", "--start",
                                            "auto", "--description", "Hosted one"});
    ASSERT_EQ(0u, install.exitCode) << install.err;
    const cli::Run host = cli::Korvaldc({"host", hosted, Program(), "--", "--interval", "two words"});
    ASSERT_EQ(0u, host.exitCode) << host.err;

    const std::string image = "\"" + cli::KorvaldcPath() + "\" host";
    const struct {
        std::string name;
        const char* arguments;
    } rows[] = {{installed, "--interval 50"}, {hosted, "--interval \"two words\""}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::string text;
        ASSERT_TRUE(support::ReadString(row.name, "ImagePath", text));
        EXPECT_EQ(image, text);
        ASSERT_TRUE(support::ReadString(row.name + "\\Parameters", "Application", text));
        EXPECT_EQ(Program(), text);
        ASSERT_TRUE(support::ReadString(row.name + "\\Parameters", "AppParameters", text));
        EXPECT_EQ(row.arguments, text);
    }
    // config reports the host's settings, with their defaults where none is set.
    const cli::Run config = cli::Korvaldc({"config", hosted, "--json"});
    ASSERT_EQ(0u, config.exitCode) << config.err;
    const nlohmann::json settings = nlohmann::json::parse(config.out)["hosted"];
    ASSERT_TRUE(settings.is_object()) << config.out;
    EXPECT_EQ(Program(), settings["app"]);
    EXPECT_EQ(support::BinDir(), settings["dir"]);
    EXPECT_EQ("--interval \"two words\"", settings["args"]);
    EXPECT_EQ("", settings["stdout"]);
    EXPECT_EQ("restart", settings["exit"]);
    EXPECT_TRUE(nlohmann::json::parse(cli::Korvaldc({"config", "--json", "Spooler"}).out)["hosted"].is_null());

    DWORD start = 0;
    ASSERT_TRUE(support::ReadDword(installed, "Start", start));
    EXPECT_EQ(static_cast<DWORD>(SERVICE_AUTO_START), start);
    std::string description;
    ASSERT_TRUE(support::ReadString(installed, "Description", description));
    EXPECT_EQ("Hosted one", description);

    // A driver cannot be hosted, and a hosted service has no account of its own at install.
    const std::string refused = cleanup.Add(support::UniqueName("KvHd"));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER),
              cli::Korvaldc({"install", refused, Program(), "--hosted", "--type", "driver"}).exitCode);
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER),
              cli::Korvaldc({"host", refused, Program(), "--account", ".\\someone"}).exitCode);
    EXPECT_FALSE(support::ServiceExists(refused));
}
} // namespace
