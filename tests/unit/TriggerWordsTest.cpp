// The one rule of a service's triggers: sc's words and the services file's
// objects to the SCM's records and back, and what it refuses.
#include <gtest/gtest.h>

#include "platform/ServiceTriggerInfo.h"
#include "services/settings/TriggerWords.h"

namespace
{
const char kUuid[] = "22fb2cd6-0e7b-422b-a0c7-2fad1fd0e716";
// kUuid as a GUID lies in memory.
const std::vector<BYTE> kUuidBytes = {0xd6, 0x2c, 0xfb, 0x22, 0x7b, 0x0e, 0x2b, 0x42,
                                      0xa0, 0xc7, 0x2f, 0xad, 0x1f, 0xd0, 0xe7, 0x16};
// NETWORK_MANAGER_FIRST_IP_ADDRESS_ARRIVAL_GUID {4f27f2de-14e2-430b-a549-7cd48cbc8245}.
const std::vector<BYTE> kFirstIpBytes = {0xde, 0xf2, 0x27, 0x4f, 0xe2, 0x14, 0x0b, 0x43,
                                         0xa5, 0x49, 0x7c, 0xd4, 0x8c, 0xbc, 0x82, 0x45};

// UTF-16LE bytes of `units` (NULs included as written).
std::vector<BYTE> Wide(const std::u16string& units)
{
    std::vector<BYTE> bytes;
    for (char16_t unit : units) {
        bytes.push_back(static_cast<BYTE>(unit & 0xFF));
        bytes.push_back(static_cast<BYTE>(unit >> 8));
    }
    return bytes;
}

// A literal's code units, its NULs included (the one ending it left out).
template <size_t N> std::u16string Units(const char16_t (&literal)[N])
{
    return std::u16string(literal, N - 1);
}

scm::TriggerData Item(DWORD type, std::vector<BYTE> bytes)
{
    return {type, std::move(bytes)};
}

scm::ServiceTrigger Parsed(const std::string& line)
{
    scm::ServiceTrigger trigger;
    std::string problem;
    EXPECT_TRUE(settings::TriggerFromWords(line, trigger, problem)) << line << ": " << problem;
    return trigger;
}

// Each sc word, the record it makes, and the same words back.
TEST(TriggerWordsTest, EverySpecWordMakesItsRecordAndIsSaidBackTheSame)
{
    const std::string uuid = kUuid;
    const struct {
        std::string line;
        DWORD action;
        DWORD type;
        std::vector<scm::TriggerData> data;
    } cases[] = {
        {"start/networkon", SERVICE_TRIGGER_ACTION_SERVICE_START, SERVICE_TRIGGER_TYPE_IP_ADDRESS_AVAILABILITY, {}},
        {"stop/networkoff", SERVICE_TRIGGER_ACTION_SERVICE_STOP, SERVICE_TRIGGER_TYPE_IP_ADDRESS_AVAILABILITY, {}},
        {"start/domainjoin", SERVICE_TRIGGER_ACTION_SERVICE_START, SERVICE_TRIGGER_TYPE_DOMAIN_JOIN, {}},
        {"stop/domainleave", SERVICE_TRIGGER_ACTION_SERVICE_STOP, SERVICE_TRIGGER_TYPE_DOMAIN_JOIN, {}},
        {"start/machinepolicy", SERVICE_TRIGGER_ACTION_SERVICE_START, SERVICE_TRIGGER_TYPE_GROUP_POLICY, {}},
        {"start/userpolicy", SERVICE_TRIGGER_ACTION_SERVICE_START, SERVICE_TRIGGER_TYPE_GROUP_POLICY, {}},
        // The port's parts are one multi-string item.
        {"start/portopen/5001;UDP;%systemroot%\\system32\\svchost.exe;TestSvc",
         SERVICE_TRIGGER_ACTION_SERVICE_START,
         SERVICE_TRIGGER_TYPE_FIREWALL_PORT_EVENT,
         {Item(SERVICE_TRIGGER_DATA_TYPE_STRING,
               Wide(Units(u"5001\0UDP\0%systemroot%\\system32\\svchost.exe\0TestSvc\0\0")))}},
        {"stop/portclose/5001;TCP",
         SERVICE_TRIGGER_ACTION_SERVICE_STOP,
         SERVICE_TRIGGER_TYPE_FIREWALL_PORT_EVENT,
         {Item(SERVICE_TRIGGER_DATA_TYPE_STRING, Wide(Units(u"5001\0TCP\0\0")))}},
        {"start/rpcinterface/" + uuid,
         SERVICE_TRIGGER_ACTION_SERVICE_START,
         SERVICE_TRIGGER_TYPE_NETWORK_ENDPOINT,
         {Item(SERVICE_TRIGGER_DATA_TYPE_STRING,
               Wide(std::u16string(u"22fb2cd6-0e7b-422b-a0c7-2fad1fd0e716") + u'\0'))}},
        {"start/namedpipe/my pipe",
         SERVICE_TRIGGER_ACTION_SERVICE_START,
         SERVICE_TRIGGER_TYPE_NETWORK_ENDPOINT,
         {Item(SERVICE_TRIGGER_DATA_TYPE_STRING, Wide(Units(u"my pipe\0")))}},
        {"start/device/" + uuid + "/USBSTOR\\GenDisk/USB\\VID_1234",
         SERVICE_TRIGGER_ACTION_SERVICE_START,
         SERVICE_TRIGGER_TYPE_DEVICE_INTERFACE_ARRIVAL,
         {Item(SERVICE_TRIGGER_DATA_TYPE_STRING, Wide(Units(u"USBSTOR\\GenDisk\0"))),
          Item(SERVICE_TRIGGER_DATA_TYPE_STRING, Wide(Units(u"USB\\VID_1234\0")))}},
        {"start/custom/" + uuid + "/ABCDABCD/01",
         SERVICE_TRIGGER_ACTION_SERVICE_START,
         SERVICE_TRIGGER_TYPE_CUSTOM,
         {Item(SERVICE_TRIGGER_DATA_TYPE_BINARY, {0xAB, 0xCD, 0xAB, 0xCD}),
          Item(SERVICE_TRIGGER_DATA_TYPE_BINARY, {0x01})}},
        {"stop/custom/" + uuid, SERVICE_TRIGGER_ACTION_SERVICE_STOP, SERVICE_TRIGGER_TYPE_CUSTOM, {}},
        {"stop/strcustom/" + uuid + "/one/zwei \xC3\xBC",
         SERVICE_TRIGGER_ACTION_SERVICE_STOP,
         SERVICE_TRIGGER_TYPE_CUSTOM,
         {Item(SERVICE_TRIGGER_DATA_TYPE_STRING, Wide(Units(u"one\0"))),
          Item(SERVICE_TRIGGER_DATA_TYPE_STRING, Wide(Units(u"zwei \u00fc\0")))}},
        {"start/levelcustom/" + uuid + "/4",
         SERVICE_TRIGGER_ACTION_SERVICE_START,
         SERVICE_TRIGGER_TYPE_CUSTOM,
         {Item(SERVICE_TRIGGER_DATA_TYPE_LEVEL, {4})}},
        {"start/keywordanycustom/" + uuid + "/0x123456789ABCDEF0",
         SERVICE_TRIGGER_ACTION_SERVICE_START,
         SERVICE_TRIGGER_TYPE_CUSTOM,
         {Item(SERVICE_TRIGGER_DATA_TYPE_KEYWORD_ANY, {0xF0, 0xDE, 0xBC, 0x9A, 0x78, 0x56, 0x34, 0x12})}},
        {"stop/keywordallcustom/" + uuid + "/0xFF",
         SERVICE_TRIGGER_ACTION_SERVICE_STOP,
         SERVICE_TRIGGER_TYPE_CUSTOM,
         {Item(SERVICE_TRIGGER_DATA_TYPE_KEYWORD_ALL, {0xFF, 0, 0, 0, 0, 0, 0, 0})}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const scm::ServiceTrigger trigger = Parsed(c.line);
        EXPECT_EQ(c.action, trigger.action);
        EXPECT_EQ(c.type, trigger.type);
        EXPECT_TRUE(c.data == trigger.data);
        EXPECT_EQ(16u, trigger.subtype.size());
        EXPECT_EQ(c.line, settings::WordsOfTrigger(trigger));
        // The file's object carries the same record.
        scm::ServiceTrigger again;
        std::string key, problem;
        EXPECT_TRUE(settings::TriggerFromJson(settings::TriggerJson(trigger), again, key, problem)) << problem;
        EXPECT_TRUE(again == trigger);
    }
    // The well-known subtypes are the SDK's GUIDs; a UUID given is the subtype.
    EXPECT_EQ(kFirstIpBytes, Parsed("start/networkon").subtype);
    EXPECT_EQ(kUuidBytes, Parsed("start/custom/" + std::string(kUuid)).subtype);
}

TEST(TriggerWordsTest, WordsWrittenOtherwiseAreSaidBackInTheirOwnSpelling)
{
    const struct {
        const char* typed;
        const char* said;
    } cases[] = {
        {"start/custom/{22FB2CD6-0E7B-422B-A0C7-2FAD1FD0E716}/abcd",
         "start/custom/22fb2cd6-0e7b-422b-a0c7-2fad1fd0e716/ABCD"},
        {"start/keywordanycustom/22fb2cd6-0e7b-422b-a0c7-2fad1fd0e716/00ff",
         "start/keywordanycustom/22fb2cd6-0e7b-422b-a0c7-2fad1fd0e716/0xFF"},
        {"start/levelcustom/22fb2cd6-0e7b-422b-a0c7-2fad1fd0e716/007",
         "start/levelcustom/22fb2cd6-0e7b-422b-a0c7-2fad1fd0e716/7"},
        // Beyond sc: the action is any trigger's.
        {"stop/networkon", "stop/networkon"},
        {"start/strcustom/22fb2cd6-0e7b-422b-a0c7-2fad1fd0e716", "start/custom/22fb2cd6-0e7b-422b-a0c7-2fad1fd0e716"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.said, settings::WordsOfTrigger(Parsed(c.typed))) << c.typed;
}

// What Windows may hold that no sc words say is said as the file's object on
// one line, and that line reads back to the very same record.
TEST(TriggerWordsTest, ARecordNoWordsSayIsItsObjectOnOneLineAndReadsBackExactly)
{
    scm::ServiceTrigger custom = Parsed("start/custom/" + std::string(kUuid) + "/AB");
    scm::ServiceTrigger mixed = custom;
    mixed.data.push_back(Item(SERVICE_TRIGGER_DATA_TYPE_STRING, Wide(Units(u"x\0"))));
    scm::ServiceTrigger unterminated = custom;
    unterminated.data = {Item(SERVICE_TRIGGER_DATA_TYPE_STRING, Wide(u"A"))};
    scm::ServiceTrigger lists = custom;
    lists.data = {Item(SERVICE_TRIGGER_DATA_TYPE_STRING, Wide(Units(u"a\0b\0\0")))};
    scm::ServiceTrigger longLevel = custom;
    longLevel.data = {Item(SERVICE_TRIGGER_DATA_TYPE_LEVEL, {1, 2})};
    scm::ServiceTrigger emptyBinary = custom;
    emptyBinary.data = {Item(SERVICE_TRIGGER_DATA_TYPE_BINARY, {})};
    scm::ServiceTrigger strangeType = custom;
    strangeType.data = {Item(9, {1, 2, 3})};
    scm::ServiceTrigger otherSubtype = Parsed("start/networkon");
    otherSubtype.subtype = kUuidBytes;
    scm::ServiceTrigger noSubtype = Parsed("start/domainjoin");
    noSubtype.subtype.clear();
    scm::ServiceTrigger otherAction = Parsed("start/domainjoin");
    otherAction.action = 3;
    scm::ServiceTrigger otherType = Parsed("start/domainjoin");
    otherType.type = SERVICE_TRIGGER_TYPE_AGGREGATE;
    scm::ServiceTrigger slash = Parsed("start/namedpipe/p");
    slash.data = {Item(SERVICE_TRIGGER_DATA_TYPE_STRING, Wide(Units(u"a/b\0")))};
    scm::ServiceTrigger loneSurrogate = slash;
    loneSurrogate.data = {Item(SERVICE_TRIGGER_DATA_TYPE_STRING, Wide(Units(u"\xD800\0")))};

    const struct {
        const char* what;
        scm::ServiceTrigger trigger;
        const char* line;
    } cases[] = {
        {"a binary and a string item", mixed,
         R"({"action":"start","type":"custom","subtype":"22fb2cd6-0e7b-422b-a0c7-2fad1fd0e716","data":[{"binary":"AB"},{"string":"x"}]})"},
        {"a string without its NUL", unterminated,
         R"({"action":"start","type":"custom","subtype":"22fb2cd6-0e7b-422b-a0c7-2fad1fd0e716","data":[{"type":2,"bytes":"4100"}]})"},
        {"a multi-string", lists,
         R"({"action":"start","type":"custom","subtype":"22fb2cd6-0e7b-422b-a0c7-2fad1fd0e716","data":[{"strings":["a","b"]}]})"},
        {"a level of two bytes", longLevel,
         R"({"action":"start","type":"custom","subtype":"22fb2cd6-0e7b-422b-a0c7-2fad1fd0e716","data":[{"type":3,"bytes":"0102"}]})"},
        {"an empty binary item", emptyBinary,
         R"({"action":"start","type":"custom","subtype":"22fb2cd6-0e7b-422b-a0c7-2fad1fd0e716","data":[{"binary":""}]})"},
        {"an unknown data type", strangeType,
         R"({"action":"start","type":"custom","subtype":"22fb2cd6-0e7b-422b-a0c7-2fad1fd0e716","data":[{"type":9,"bytes":"010203"}]})"},
        {"an unknown subtype", otherSubtype,
         R"({"action":"start","type":"ip_address","subtype":"22fb2cd6-0e7b-422b-a0c7-2fad1fd0e716","data":[]})"},
        {"no subtype", noSubtype, R"({"action":"start","type":"domain","subtype":null,"data":[]})"},
        {"an unknown action", otherAction, R"({"action":3,"type":"domain","subtype":"domain_join","data":[]})"},
        {"a type no word names", otherType,
         R"({"action":"start","type":"aggregate","subtype":"domain_join","data":[]})"},
        {"a pipe name with the words' separator", slash,
         R"({"action":"start","type":"network_endpoint","subtype":"named_pipe","data":[{"string":"a/b"}]})"},
        {"a lone surrogate", loneSurrogate,
         R"({"action":"start","type":"network_endpoint","subtype":"named_pipe","data":[{"type":2,"bytes":"00D80000"}]})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.line, settings::WordsOfTrigger(c.trigger));
        EXPECT_TRUE(Parsed(c.line) == c.trigger);
    }
}

TEST(TriggerWordsTest, WhatIsNoTriggerIsRefusedWithWhy)
{
    const std::string uuid = kUuid;
    const struct {
        std::string line;
        std::string problem;
    } cases[] = {
        {"start", "\"start\" is no trigger: one starts with start/ or stop/, then device, custom, strcustom, "
                  "levelcustom, keywordanycustom, keywordallcustom, networkon, networkoff, domainjoin, domainleave, "
                  "portopen, portclose, machinepolicy, userpolicy, rpcinterface or namedpipe."},
        {"begin/networkon", "\"begin/networkon\" is no trigger: one starts with start/ or stop/, then device, custom, "
                            "strcustom, levelcustom, keywordanycustom, keywordallcustom, networkon, networkoff, "
                            "domainjoin, domainleave, portopen, portclose, machinepolicy, userpolicy, rpcinterface or "
                            "namedpipe."},
        {"start/networkup", "\"networkup\" is no trigger: device, custom, strcustom, levelcustom, keywordanycustom, "
                            "keywordallcustom, networkon, networkoff, domainjoin, domainleave, portopen, portclose, "
                            "machinepolicy, userpolicy, rpcinterface or namedpipe."},
        {"start/networkon/1", "networkon takes no data."},
        {"start/custom", "custom takes a UUID (such as 1ce20aba-9851-4421-9430-1ddeb766e809) first."},
        {"start/custom/22fb2cd6-0e7b-422b-a0c7-2fad1fd0e71", "custom takes a UUID (such as "
                                                             "1ce20aba-9851-4421-9430-1ddeb766e809) first."},
        {"start/custom/" + uuid + "/ABC", "custom takes data in hexadecimal, two digits a byte (such as ABCDABCD)."},
        {"start/custom/" + uuid + "/ZZ", "custom takes data in hexadecimal, two digits a byte (such as ABCDABCD)."},
        {"start/custom/" + uuid + "/", "custom takes data in hexadecimal, two digits a byte (such as ABCDABCD)."},
        {"start/strcustom/" + uuid + "//x", "strcustom takes texts that are not empty."},
        {"start/strcustom/" + uuid + "/\xC3", "strcustom takes texts that are not empty."},
        {"start/levelcustom/" + uuid + "/256", "levelcustom takes one level from 0 to 255."},
        {"start/levelcustom/" + uuid, "levelcustom takes one level from 0 to 255."},
        {"start/keywordanycustom/" + uuid + "/0x12345678901234567",
         "keywordanycustom takes one keyword of up to 16 hexadecimal digits (such as 0x0123456789ABCDEF)."},
        {"start/keywordallcustom/" + uuid + "/0x",
         "keywordallcustom takes one keyword of up to 16 hexadecimal digits (such as 0x0123456789ABCDEF)."},
        {"start/portopen", "portopen takes PORT;PROTOCOL, then optionally ;PROGRAM;SERVICE, none of them empty."},
        {"start/portopen/5001;;x", "portopen takes PORT;PROTOCOL, then optionally ;PROGRAM;SERVICE, none of them "
                                   "empty."},
        {"start/rpcinterface/pipe", "rpcinterface takes the interface's UUID."},
        {"start/namedpipe/", "namedpipe takes the pipe's name."},
        {"start/namedpipe/a/b", "namedpipe takes the pipe's name."},
        {"{\"action\": \"start\"", "\"{\"action\": \"start\"\" is no trigger object."},
        {R"({"action": "start"})", "type: every trigger needs one."},
        {R"({"type": "domain"})", "action: every trigger needs one: start or stop."},
        {R"({"action": "begin", "type": "domain"})", "action: takes start or stop."},
        {R"({"action": "start", "type": "weather"})",
         "type: takes device_interface, ip_address, domain, firewall_port, group_policy, network_endpoint, "
         "custom_system_state, custom, aggregate or a number."},
        {R"({"action": "start", "type": 2, "subtype": "first_ip"})",
         "subtype: takes a GUID (such as 1ce20aba-9851-4421-9430-1ddeb766e809), a well-known subtype's name (such "
         "as first_ip_address) or null."},
        {R"({"action": "start", "type": 20, "data": [{"level": 256}]})",
         "data: each data item is one of {\"string\": TEXT}, {\"strings\": [TEXT...]}, {\"binary\": HEX}, "
         "{\"level\": 0-255}, {\"keyword_any\": HEX}, {\"keyword_all\": HEX} or {\"type\": NUMBER, \"bytes\": HEX}."},
        {R"({"action": "start", "type": 20, "data": [{"strings": ["a", ""]}]})",
         "data: each data item is one of {\"string\": TEXT}, {\"strings\": [TEXT...]}, {\"binary\": HEX}, "
         "{\"level\": 0-255}, {\"keyword_any\": HEX}, {\"keyword_all\": HEX} or {\"type\": NUMBER, \"bytes\": HEX}."},
        {R"({"action": "start", "type": 20, "data": [{"string": "a", "binary": "00"}]})",
         "data: each data item is one of {\"string\": TEXT}, {\"strings\": [TEXT...]}, {\"binary\": HEX}, "
         "{\"level\": 0-255}, {\"keyword_any\": HEX}, {\"keyword_all\": HEX} or {\"type\": NUMBER, \"bytes\": HEX}."},
        {R"({"action": "start", "type": 20, "when": "now"})", "when: unknown key."},
    };
    for (const auto& c : cases) {
        scm::ServiceTrigger trigger;
        std::string problem;
        EXPECT_FALSE(settings::TriggerFromWords(c.line, trigger, problem)) << c.line;
        EXPECT_EQ(c.problem, problem) << c.line;
    }
}

TEST(TriggerWordsTest, NoneOrDeleteAloneRemovesThemAllAndEverySpecMustBeOne)
{
    std::vector<scm::ServiceTrigger> triggers = {Parsed("start/networkon")};
    std::string problem;
    for (const char* word : {"none", "delete"}) {
        triggers = {Parsed("start/networkon")};
        EXPECT_TRUE(settings::TriggersFromWords({word}, triggers, problem)) << word;
        EXPECT_TRUE(triggers.empty()) << word;
    }
    EXPECT_TRUE(settings::TriggersFromWords({"start/networkon", "stop/networkoff"}, triggers, problem));
    EXPECT_EQ(2u, triggers.size());
    EXPECT_FALSE(settings::TriggersFromWords({"start/networkon", "none"}, triggers, problem));
    EXPECT_EQ("\"none\" is no trigger: one starts with start/ or stop/, then device, custom, strcustom, levelcustom, "
              "keywordanycustom, keywordallcustom, networkon, networkoff, domainjoin, domainleave, portopen, "
              "portclose, machinepolicy, userpolicy, rpcinterface or namedpipe.",
              problem);
    EXPECT_FALSE(settings::TriggersFromWords({}, triggers, problem));
    EXPECT_EQ("trigger takes one trigger or more, or none.", problem);
}

// The file's object names what it can by words, and takes numbers and GUIDs for the rest.
TEST(TriggerWordsTest, TheFileObjectNamesWhatItCan)
{
    EXPECT_EQ(R"({"action":"start","type":"firewall_port","subtype":"port_open","data":[{"strings":["5001","UDP"]}]})",
              settings::TriggerJson(Parsed("start/portopen/5001;UDP")).dump());
    EXPECT_EQ(
        R"({"action":"stop","type":"custom","subtype":"22fb2cd6-0e7b-422b-a0c7-2fad1fd0e716","data":[{"level":4},{"keyword_any":"0xFF"}]})",
        settings::TriggerJson(
            Parsed(
                R"({"action":2,"type":20,"subtype":"{22FB2CD6-0E7B-422B-A0C7-2FAD1FD0E716}","data":[{"level":4},{"keyword_any":"ff"}]})"))
            .dump());
}

} // namespace
