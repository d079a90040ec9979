#include "services/settings/TriggerWords.h"

#include <cstdint>

#include "platform/ServiceTriggerInfo.h"

namespace settings
{
namespace
{
using Guid = std::vector<BYTE>; // a GUID's 16 bytes as it lies in memory

constexpr size_t kGuidSize = 16;
constexpr size_t kKeywordSize = 8;

// A GUID as the SDK writes it: {Data1, Data2, Data3, Data4[8]}.
Guid GuidOf(uint32_t data1, uint16_t data2, uint16_t data3, std::initializer_list<BYTE> data4)
{
    Guid guid;
    for (int i = 0; i < 4; ++i)
        guid.push_back(static_cast<BYTE>(data1 >> (8 * i)));
    for (int i = 0; i < 2; ++i)
        guid.push_back(static_cast<BYTE>(data2 >> (8 * i)));
    for (int i = 0; i < 2; ++i)
        guid.push_back(static_cast<BYTE>(data3 >> (8 * i)));
    guid.insert(guid.end(), data4);
    return guid;
}

// The well-known subtypes, with the names and values winsvc.h gives them.
struct SubtypeWord {
    const char* word;
    Guid guid;
};
const std::vector<SubtypeWord>& Subtypes()
{
    static const std::vector<SubtypeWord> subtypes = {
        // NETWORK_MANAGER_FIRST_IP_ADDRESS_ARRIVAL_GUID, _LAST_IP_ADDRESS_REMOVAL_GUID
        {"first_ip_address", GuidOf(0x4f27f2de, 0x14e2, 0x430b, {0xa5, 0x49, 0x7c, 0xd4, 0x8c, 0xbc, 0x82, 0x45})},
        {"last_ip_address", GuidOf(0xcc4ba62a, 0x162e, 0x4648, {0x84, 0x7a, 0xb6, 0xbd, 0xf9, 0x93, 0xe3, 0x35})},
        // DOMAIN_JOIN_GUID, DOMAIN_LEAVE_GUID
        {"domain_join", GuidOf(0x1ce20aba, 0x9851, 0x4421, {0x94, 0x30, 0x1d, 0xde, 0xb7, 0x66, 0xe8, 0x09})},
        {"domain_leave", GuidOf(0xddaf516e, 0x58c2, 0x4866, {0x95, 0x74, 0xc3, 0xb6, 0x15, 0xd4, 0x2e, 0xa1})},
        // FIREWALL_PORT_OPEN_GUID, FIREWALL_PORT_CLOSE_GUID
        {"port_open", GuidOf(0xb7569e07, 0x8421, 0x4ee0, {0xad, 0x10, 0x86, 0x91, 0x5a, 0xfd, 0xad, 0x09})},
        {"port_close", GuidOf(0xa144ed38, 0x8e12, 0x4de4, {0x9d, 0x96, 0xe6, 0x47, 0x40, 0xb1, 0xa5, 0x24})},
        // MACHINE_POLICY_PRESENT_GUID, USER_POLICY_PRESENT_GUID
        {"machine_policy", GuidOf(0x659fcae6, 0x5bdb, 0x4da9, {0xb1, 0xff, 0xca, 0x2a, 0x17, 0x8d, 0x46, 0xe0})},
        {"user_policy", GuidOf(0x54fb46c8, 0xf089, 0x464c, {0xb1, 0xfd, 0x59, 0xd1, 0xb6, 0x2c, 0x3b, 0x50})},
        // RPC_INTERFACE_EVENT_GUID, NAMED_PIPE_EVENT_GUID
        {"rpc_interface", GuidOf(0xbc90d167, 0x9470, 0x4139, {0xa9, 0xba, 0xbe, 0x0b, 0xbb, 0xf5, 0xb7, 0x4d})},
        {"named_pipe", GuidOf(0x1f81d131, 0x3fac, 0x4537, {0x9e, 0x0c, 0x7e, 0x7b, 0x0c, 0x2f, 0x4b, 0x55})},
        // CUSTOM_SYSTEM_STATE_CHANGE_EVENT_GUID
        {"custom_system_state_change",
         GuidOf(0x2d7a2816, 0x0c5e, 0x45fc, {0x9c, 0xe7, 0x57, 0x0e, 0x5e, 0xcd, 0xe9, 0xc9})},
    };
    return subtypes;
}

const Guid& SubtypeGuid(const char* word)
{
    for (const SubtypeWord& subtype : Subtypes())
        if (std::string(word) == subtype.word)
            return subtype.guid;
    static const Guid none;
    return none;
}

struct NumberWord {
    DWORD value;
    const char* word;
};
const NumberWord kActionWords[] = {{SERVICE_TRIGGER_ACTION_SERVICE_START, "start"},
                                   {SERVICE_TRIGGER_ACTION_SERVICE_STOP, "stop"}};
const NumberWord kTypeWords[] = {{SERVICE_TRIGGER_TYPE_DEVICE_INTERFACE_ARRIVAL, "device_interface"},
                                 {SERVICE_TRIGGER_TYPE_IP_ADDRESS_AVAILABILITY, "ip_address"},
                                 {SERVICE_TRIGGER_TYPE_DOMAIN_JOIN, "domain"},
                                 {SERVICE_TRIGGER_TYPE_FIREWALL_PORT_EVENT, "firewall_port"},
                                 {SERVICE_TRIGGER_TYPE_GROUP_POLICY, "group_policy"},
                                 {SERVICE_TRIGGER_TYPE_NETWORK_ENDPOINT, "network_endpoint"},
                                 {SERVICE_TRIGGER_TYPE_CUSTOM_SYSTEM_STATE_CHANGE, "custom_system_state"},
                                 {SERVICE_TRIGGER_TYPE_CUSTOM, "custom"},
                                 {SERVICE_TRIGGER_TYPE_AGGREGATE, "aggregate"}};

// ---- Texts and bytes ----

bool IsHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int HexValue(char c)
{
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

std::string HexOf(const std::vector<BYTE>& bytes)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (BYTE byte : bytes) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0xF];
    }
    return text;
}

bool BytesOfHex(const std::string& text, std::vector<BYTE>& bytes)
{
    if (text.size() % 2 != 0)
        return false;
    bytes.clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        if (!IsHex(text[i]) || !IsHex(text[i + 1]))
            return false;
        bytes.push_back(static_cast<BYTE>(HexValue(text[i]) * 16 + HexValue(text[i + 1])));
    }
    return true;
}

// "1ce20aba-9851-4421-9430-1ddeb766e809", braces around it allowed.
bool GuidOfText(std::string text, Guid& guid)
{
    if (text.size() == 38 && text.front() == '{' && text.back() == '}')
        text = text.substr(1, 36);
    if (text.size() != 36)
        return false;
    std::string digits;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : !IsHex(text[i]))
            return false;
        if (!dash)
            digits += text[i];
    }
    std::vector<BYTE> bytes;
    BytesOfHex(digits, bytes);
    // Data1, Data2 and Data3 lie in memory least significant byte first.
    guid = {bytes[3], bytes[2], bytes[1], bytes[0], bytes[5], bytes[4], bytes[7], bytes[6]};
    guid.insert(guid.end(), bytes.begin() + 8, bytes.end());
    return true;
}

std::string GuidText(const Guid& guid)
{
    std::string hex = HexOf({guid[3], guid[2], guid[1], guid[0], guid[5], guid[4], guid[7], guid[6]}) +
                      HexOf(std::vector<BYTE>(guid.begin() + 8, guid.end()));
    for (char& c : hex)
        c = static_cast<char>(c >= 'A' && c <= 'F' ? c | 0x20 : c);
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
           hex.substr(20);
}

// UTF-8 to UTF-16 code units; false for a text that is no UTF-8.
bool Utf16Of(const std::string& text, std::u16string& wide)
{
    wide.clear();
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const size_t length = lead < 0x80           ? 1
                              : (lead >> 5) == 0x6  ? 2
                              : (lead >> 4) == 0xE  ? 3
                              : (lead >> 3) == 0x1E ? 4
                                                    : 0;
        if (length == 0 || i + length > text.size())
            return false;
        uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t j = 1; j < length; ++j) {
            const auto next = static_cast<unsigned char>(text[i + j]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        if (code >= 0x10000) {
            wide += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
            wide += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            wide += static_cast<char16_t>(code);
        }
        i += length;
    }
    return true;
}

// UTF-16 code units to UTF-8; false for a lone surrogate.
bool Utf8Of(const std::u16string& wide, std::string& text)
{
    text.clear();
    for (size_t i = 0; i < wide.size(); ++i) {
        uint32_t code = wide[i];
        if (code >= 0xDC00 && code <= 0xDFFF)
            return false;
        if (code >= 0xD800 && code <= 0xDBFF) {
            if (i + 1 >= wide.size() || wide[i + 1] < 0xDC00 || wide[i + 1] > 0xDFFF)
                return false;
            code = 0x10000 + ((code - 0xD800) << 10) + (wide[++i] - 0xDC00);
        }
        if (code < 0x80) {
            text += static_cast<char>(code);
        } else if (code < 0x800) {
            text += static_cast<char>(0xC0 | (code >> 6));
            text += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            text += static_cast<char>(0xE0 | (code >> 12));
            text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            text += static_cast<char>(0xF0 | (code >> 18));
            text += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return true;
}

void PutUnits(const std::u16string& wide, std::vector<BYTE>& bytes)
{
    for (char16_t unit : wide) {
        bytes.push_back(static_cast<BYTE>(unit & 0xFF));
        bytes.push_back(static_cast<BYTE>(unit >> 8));
    }
}

std::u16string UnitsOf(const std::vector<BYTE>& bytes)
{
    std::u16string wide;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        wide += static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
    return wide;
}

// A string data item: the text in UTF-16 with its NUL.
bool StringItem(const std::string& text, scm::TriggerData& item)
{
    std::u16string wide;
    if (!Utf16Of(text, wide) || wide.find(u'\0') != std::u16string::npos)
        return false;
    item = {SERVICE_TRIGGER_DATA_TYPE_STRING, {}};
    PutUnits(wide + u'\0', item.bytes);
    return true;
}

// A multi-string data item: each entry with its NUL, then one more.
bool StringsItem(const std::vector<std::string>& texts, scm::TriggerData& item)
{
    std::u16string list;
    for (const std::string& text : texts) {
        std::u16string wide;
        if (text.empty() || !Utf16Of(text, wide) || wide.find(u'\0') != std::u16string::npos)
            return false;
        list += wide + u'\0';
    }
    item = {SERVICE_TRIGGER_DATA_TYPE_STRING, {}};
    PutUnits(list + u'\0', item.bytes);
    return true;
}

// The text of an item holding one string and its NUL, nothing else.
bool StringOf(const scm::TriggerData& item, std::string& text)
{
    if (item.type != SERVICE_TRIGGER_DATA_TYPE_STRING || item.bytes.size() < 2 || item.bytes.size() % 2 != 0)
        return false;
    const std::u16string wide = UnitsOf(item.bytes);
    return wide.find(u'\0') == wide.size() - 1 && Utf8Of(wide.substr(0, wide.size() - 1), text);
}

// The entries of an item holding one or more non-empty strings as a double-NUL list.
bool StringsOf(const scm::TriggerData& item, std::vector<std::string>& texts)
{
    if (item.type != SERVICE_TRIGGER_DATA_TYPE_STRING || item.bytes.size() < 6 || item.bytes.size() % 2 != 0)
        return false;
    const std::u16string wide = UnitsOf(item.bytes);
    if (wide[wide.size() - 1] != u'\0' || wide[wide.size() - 2] != u'\0')
        return false;
    texts.clear();
    size_t start = 0;
    while (start < wide.size() - 1) {
        const size_t end = wide.find(u'\0', start);
        std::string text;
        if (end == start || !Utf8Of(wide.substr(start, end - start), text))
            return false;
        texts.push_back(text);
        start = end + 1;
    }
    return true;
}

bool IsKeywordItem(const scm::TriggerData& item)
{
    return (item.type == SERVICE_TRIGGER_DATA_TYPE_KEYWORD_ANY || item.type == SERVICE_TRIGGER_DATA_TYPE_KEYWORD_ALL) &&
           item.bytes.size() == kKeywordSize;
}

std::string KeywordText(const std::vector<BYTE>& bytes)
{
    uint64_t value = 0;
    for (size_t i = 0; i < kKeywordSize; ++i)
        value |= static_cast<uint64_t>(bytes[i]) << (8 * i);
    static const char kDigits[] = "0123456789ABCDEF";
    std::string digits;
    do {
        digits.insert(digits.begin(), kDigits[value & 0xF]);
        value >>= 4;
    } while (value);
    return "0x" + digits;
}

// "0x0123456789ABCDEF": up to 16 hex digits, the 0x optional.
bool KeywordItem(DWORD type, std::string text, scm::TriggerData& item)
{
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text = text.substr(2);
    if (text.empty() || text.size() > 16)
        return false;
    uint64_t value = 0;
    for (char c : text) {
        if (!IsHex(c))
            return false;
        value = value * 16 + static_cast<uint64_t>(HexValue(c));
    }
    item = {type, {}};
    for (size_t i = 0; i < kKeywordSize; ++i)
        item.bytes.push_back(static_cast<BYTE>(value >> (8 * i)));
    return true;
}

bool LevelItem(const std::string& text, scm::TriggerData& item)
{
    if (text.empty() || text.size() > 3)
        return false;
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > 255)
        return false;
    item = {SERVICE_TRIGGER_DATA_TYPE_LEVEL, {static_cast<BYTE>(value)}};
    return true;
}

// ---- The words ----

// What the words after the first two hold.
enum class Form {
    None,       // nothing more
    Strings,    // UUID, then string items
    Binary,     // UUID, then binary items in hex
    Level,      // UUID/LEVEL
    KeywordAny, // UUID/HEX
    KeywordAll,
    PortList, // one multi-string item, its entries separated by ';'
    Guid,     // one string item holding a UUID
    Name,     // one string item
};

struct Kind {
    const char* word;
    DWORD type;
    const char* subtype; // the well-known subtype; none: the UUID given
    Form form;
};
const Kind kKinds[] = {
    {"device", SERVICE_TRIGGER_TYPE_DEVICE_INTERFACE_ARRIVAL, nullptr, Form::Strings},
    {"custom", SERVICE_TRIGGER_TYPE_CUSTOM, nullptr, Form::Binary},
    {"strcustom", SERVICE_TRIGGER_TYPE_CUSTOM, nullptr, Form::Strings},
    {"levelcustom", SERVICE_TRIGGER_TYPE_CUSTOM, nullptr, Form::Level},
    {"keywordanycustom", SERVICE_TRIGGER_TYPE_CUSTOM, nullptr, Form::KeywordAny},
    {"keywordallcustom", SERVICE_TRIGGER_TYPE_CUSTOM, nullptr, Form::KeywordAll},
    {"networkon", SERVICE_TRIGGER_TYPE_IP_ADDRESS_AVAILABILITY, "first_ip_address", Form::None},
    {"networkoff", SERVICE_TRIGGER_TYPE_IP_ADDRESS_AVAILABILITY, "last_ip_address", Form::None},
    {"domainjoin", SERVICE_TRIGGER_TYPE_DOMAIN_JOIN, "domain_join", Form::None},
    {"domainleave", SERVICE_TRIGGER_TYPE_DOMAIN_JOIN, "domain_leave", Form::None},
    {"portopen", SERVICE_TRIGGER_TYPE_FIREWALL_PORT_EVENT, "port_open", Form::PortList},
    {"portclose", SERVICE_TRIGGER_TYPE_FIREWALL_PORT_EVENT, "port_close", Form::PortList},
    {"machinepolicy", SERVICE_TRIGGER_TYPE_GROUP_POLICY, "machine_policy", Form::None},
    {"userpolicy", SERVICE_TRIGGER_TYPE_GROUP_POLICY, "user_policy", Form::None},
    {"rpcinterface", SERVICE_TRIGGER_TYPE_NETWORK_ENDPOINT, "rpc_interface", Form::Guid},
    {"namedpipe", SERVICE_TRIGGER_TYPE_NETWORK_ENDPOINT, "named_pipe", Form::Name},
};

const char kKindWords[] = "device, custom, strcustom, levelcustom, keywordanycustom, keywordallcustom, networkon, "
                          "networkoff, domainjoin, domainleave, portopen, portclose, machinepolicy, userpolicy, "
                          "rpcinterface or namedpipe";

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

bool TakesUuid(Form form)
{
    return form == Form::Strings || form == Form::Binary || form == Form::Level || form == Form::KeywordAny ||
           form == Form::KeywordAll;
}

// The data words of `kind` into `trigger`; the problem otherwise.
bool DataOfWords(const Kind& kind, const std::vector<std::string>& words, scm::ServiceTrigger& trigger,
                 std::string& problem)
{
    const std::string name = kind.word;
    const auto one = [&](const char* what) {
        if (words.size() == 1)
            return true;
        problem = name + " takes " + what + ".";
        return false;
    };
    scm::TriggerData item;
    switch (kind.form) {
    case Form::None:
        if (words.empty())
            return true;
        problem = name + " takes no data.";
        return false;
    case Form::Strings:
        for (const std::string& word : words) {
            if (word.empty() || !StringItem(word, item)) {
                problem = name + " takes texts that are not empty.";
                return false;
            }
            trigger.data.push_back(item);
        }
        return true;
    case Form::Binary:
        for (const std::string& word : words) {
            if (word.empty() || !BytesOfHex(word, item.bytes)) {
                problem = name + " takes data in hexadecimal, two digits a byte (such as ABCDABCD).";
                return false;
            }
            item.type = SERVICE_TRIGGER_DATA_TYPE_BINARY;
            trigger.data.push_back(item);
        }
        return true;
    case Form::Level:
        if (!one("one level from 0 to 255"))
            return false;
        if (!LevelItem(words[0], item)) {
            problem = name + " takes one level from 0 to 255.";
            return false;
        }
        trigger.data.push_back(item);
        return true;
    case Form::KeywordAny:
    case Form::KeywordAll:
        if (!one("one keyword of up to 16 hexadecimal digits (such as 0x0123456789ABCDEF)"))
            return false;
        if (!KeywordItem(kind.form == Form::KeywordAny ? SERVICE_TRIGGER_DATA_TYPE_KEYWORD_ANY
                                                       : SERVICE_TRIGGER_DATA_TYPE_KEYWORD_ALL,
                         words[0], item)) {
            problem = name + " takes one keyword of up to 16 hexadecimal digits (such as 0x0123456789ABCDEF).";
            return false;
        }
        trigger.data.push_back(item);
        return true;
    case Form::PortList:
        if (!one("PORT;PROTOCOL, then optionally ;PROGRAM;SERVICE") || !StringsItem(Split(words[0], ';'), item)) {
            problem = name + " takes PORT;PROTOCOL, then optionally ;PROGRAM;SERVICE, none of them empty.";
            return false;
        }
        trigger.data.push_back(item);
        return true;
    case Form::Guid: {
        Guid guid;
        if (!one("the interface's UUID") || !GuidOfText(words[0], guid) || !StringItem(words[0], item)) {
            problem = name + " takes the interface's UUID.";
            return false;
        }
        trigger.data.push_back(item);
        return true;
    }
    case Form::Name:
        if (!one("the pipe's name") || words[0].empty() || !StringItem(words[0], item)) {
            problem = name + " takes the pipe's name.";
            return false;
        }
        trigger.data.push_back(item);
        return true;
    }
    return false;
}

// A text the words can carry: not empty, and neither the words' separator nor a line's end in it.
bool Sayable(const std::string& text, const char* more = "")
{
    return !text.empty() && text.find_first_of(std::string("/\r\n") + more) == std::string::npos;
}

// The words after kind's own for the trigger's data; false when its data do not fit the kind.
bool WordsOfData(const Kind& kind, const scm::ServiceTrigger& trigger, std::string& words)
{
    const std::vector<scm::TriggerData>& data = trigger.data;
    words.clear();
    std::string text;
    std::vector<std::string> texts;
    switch (kind.form) {
    case Form::None: return data.empty();
    case Form::Strings:
        for (const scm::TriggerData& item : data) {
            if (!StringOf(item, text) || !Sayable(text))
                return false;
            words += "/" + text;
        }
        return true;
    case Form::Binary:
        for (const scm::TriggerData& item : data) {
            if (item.type != SERVICE_TRIGGER_DATA_TYPE_BINARY || item.bytes.empty())
                return false;
            words += "/" + HexOf(item.bytes);
        }
        return true;
    case Form::Level:
        if (data.size() != 1 || data[0].type != SERVICE_TRIGGER_DATA_TYPE_LEVEL || data[0].bytes.size() != 1)
            return false;
        words = "/" + std::to_string(data[0].bytes[0]);
        return true;
    case Form::KeywordAny:
    case Form::KeywordAll:
        if (data.size() != 1 || !IsKeywordItem(data[0]) ||
            (data[0].type == SERVICE_TRIGGER_DATA_TYPE_KEYWORD_ANY) != (kind.form == Form::KeywordAny))
            return false;
        words = "/" + KeywordText(data[0].bytes);
        return true;
    case Form::PortList:
        if (data.size() != 1 || !StringsOf(data[0], texts))
            return false;
        for (const std::string& entry : texts) {
            if (!Sayable(entry, ";"))
                return false;
            words += (words.empty() ? "/" : ";") + entry;
        }
        return true;
    case Form::Guid: {
        Guid guid;
        if (data.size() != 1 || !StringOf(data[0], text) || !GuidOfText(text, guid))
            return false;
        words = "/" + text;
        return true;
    }
    case Form::Name:
        if (data.size() != 1 || !StringOf(data[0], text) || !Sayable(text))
            return false;
        words = "/" + text;
        return true;
    }
    return false;
}

template <size_t N> const char* WordOf(const NumberWord (&table)[N], DWORD value)
{
    for (const NumberWord& row : table)
        if (row.value == value)
            return row.word;
    return nullptr;
}

// A word of `table`, or a whole number, as the file gives it.
template <size_t N> bool NumberOf(const NumberWord (&table)[N], const Json& value, DWORD& number)
{
    if (value.is_number_unsigned() && value.get<unsigned long long>() <= MAXDWORD) {
        number = static_cast<DWORD>(value.get<unsigned long long>());
        return true;
    }
    if (!value.is_string())
        return false;
    for (const NumberWord& row : table) {
        if (value.get<std::string>() == row.word) {
            number = row.value;
            return true;
        }
    }
    return false;
}

template <size_t N> Json JsonOf(const NumberWord (&table)[N], DWORD value)
{
    const char* word = WordOf(table, value);
    return word ? Json(word) : Json(value);
}

Json DataJson(const scm::TriggerData& item)
{
    std::string text;
    std::vector<std::string> texts;
    Json json = Json::object();
    if (StringOf(item, text))
        json["string"] = text;
    else if (StringsOf(item, texts))
        json["strings"] = texts;
    else if (item.type == SERVICE_TRIGGER_DATA_TYPE_BINARY)
        json["binary"] = HexOf(item.bytes);
    else if (item.type == SERVICE_TRIGGER_DATA_TYPE_LEVEL && item.bytes.size() == 1)
        json["level"] = item.bytes[0];
    else if (IsKeywordItem(item))
        json[item.type == SERVICE_TRIGGER_DATA_TYPE_KEYWORD_ANY ? "keyword_any" : "keyword_all"] =
            KeywordText(item.bytes);
    else {
        json["type"] = item.type;
        json["bytes"] = HexOf(item.bytes);
    }
    return json;
}

bool DataOfJson(const Json& value, scm::TriggerData& item, std::string& problem)
{
    static const char kForms[] = "each data item is one of {\"string\": TEXT}, {\"strings\": [TEXT...]}, "
                                 "{\"binary\": HEX}, {\"level\": 0-255}, {\"keyword_any\": HEX}, "
                                 "{\"keyword_all\": HEX} or {\"type\": NUMBER, \"bytes\": HEX}.";
    problem = kForms;
    if (!value.is_object())
        return false;
    if (value.size() == 2 && value.contains("type") && value.contains("bytes")) {
        const Json& type = value["type"];
        const Json& bytes = value["bytes"];
        if (!type.is_number_unsigned() || type.get<unsigned long long>() > MAXDWORD || !bytes.is_string() ||
            !BytesOfHex(bytes.get<std::string>(), item.bytes))
            return false;
        item.type = static_cast<DWORD>(type.get<unsigned long long>());
        return true;
    }
    if (value.size() != 1)
        return false;
    const std::string key = value.begin().key();
    const Json& field = value.begin().value();
    if (key == "string")
        return field.is_string() && StringItem(field.get<std::string>(), item);
    if (key == "strings") {
        if (!field.is_array() || field.empty())
            return false;
        std::vector<std::string> texts;
        for (const Json& text : field) {
            if (!text.is_string())
                return false;
            texts.push_back(text.get<std::string>());
        }
        return StringsItem(texts, item);
    }
    if (key == "binary") {
        item.type = SERVICE_TRIGGER_DATA_TYPE_BINARY;
        return field.is_string() && BytesOfHex(field.get<std::string>(), item.bytes);
    }
    if (key == "level")
        return field.is_number_unsigned() && field.get<unsigned long long>() <= 255 &&
               LevelItem(std::to_string(field.get<unsigned long long>()), item);
    if (key == "keyword_any" || key == "keyword_all")
        return field.is_string() && KeywordItem(key == "keyword_any" ? SERVICE_TRIGGER_DATA_TYPE_KEYWORD_ANY
                                                                     : SERVICE_TRIGGER_DATA_TYPE_KEYWORD_ALL,
                                                field.get<std::string>(), item);
    return false;
}
} // namespace

bool TriggerFromWords(const std::string& line, scm::ServiceTrigger& trigger, std::string& problem)
{
    trigger = scm::ServiceTrigger();
    if (!line.empty() && line[0] == '{') {
        const Json value = Json::parse(line, nullptr, false);
        std::string key;
        if (value.is_discarded()) {
            problem = "\"" + line + "\" is no trigger object.";
            return false;
        }
        if (!TriggerFromJson(value, trigger, key, problem)) {
            problem = (key.empty() ? "a trigger: " : key + ": ") + problem;
            return false;
        }
        return true;
    }
    const std::vector<std::string> words = Split(line, '/');
    const char* action = words[0] == "start" ? "start" : words[0] == "stop" ? "stop" : nullptr;
    if (!action || words.size() < 2) {
        problem = "\"" + line + "\" is no trigger: one starts with start/ or stop/, then " + kKindWords + ".";
        return false;
    }
    trigger.action = words[0] == "start" ? SERVICE_TRIGGER_ACTION_SERVICE_START : SERVICE_TRIGGER_ACTION_SERVICE_STOP;
    const Kind* kind = nullptr;
    for (const Kind& row : kKinds)
        if (words[1] == row.word)
            kind = &row;
    if (!kind) {
        problem = "\"" + words[1] + "\" is no trigger: " + kKindWords + ".";
        return false;
    }
    trigger.type = kind->type;
    std::vector<std::string> data(words.begin() + 2, words.end());
    if (TakesUuid(kind->form)) {
        if (data.empty() || !GuidOfText(data[0], trigger.subtype)) {
            problem = std::string(kind->word) + " takes a UUID (such as 1ce20aba-9851-4421-9430-1ddeb766e809) first.";
            return false;
        }
        data.erase(data.begin());
    } else {
        trigger.subtype = SubtypeGuid(kind->subtype);
    }
    return DataOfWords(*kind, data, trigger, problem);
}

bool TriggersFromWords(const std::vector<std::string>& lines, std::vector<scm::ServiceTrigger>& triggers,
                       std::string& problem)
{
    triggers.clear();
    if (lines.size() == 1 && (lines[0] == "none" || lines[0] == "delete"))
        return true;
    if (lines.empty()) {
        problem = "trigger takes one trigger or more, or none.";
        return false;
    }
    for (const std::string& line : lines) {
        scm::ServiceTrigger trigger;
        if (!TriggerFromWords(line, trigger, problem))
            return false;
        triggers.push_back(trigger);
    }
    return true;
}

std::string WordsOfTrigger(const scm::ServiceTrigger& trigger)
{
    const char* action = WordOf(kActionWords, trigger.action);
    for (const Kind& kind : kKinds) {
        if (!action || kind.type != trigger.type)
            continue;
        const bool subtypeFits =
            kind.subtype ? trigger.subtype == SubtypeGuid(kind.subtype) : trigger.subtype.size() == kGuidSize;
        std::string data;
        if (subtypeFits && WordsOfData(kind, trigger, data))
            return std::string(action) + "/" + kind.word + (kind.subtype ? "" : "/" + GuidText(trigger.subtype)) + data;
    }
    return TriggerJson(trigger).dump();
}

Json TriggerJson(const scm::ServiceTrigger& trigger)
{
    Json json = Json::object();
    json["action"] = JsonOf(kActionWords, trigger.action);
    json["type"] = JsonOf(kTypeWords, trigger.type);
    json["subtype"] = Json();
    if (trigger.subtype.size() == kGuidSize) {
        json["subtype"] = GuidText(trigger.subtype);
        for (const SubtypeWord& subtype : Subtypes())
            if (subtype.guid == trigger.subtype)
                json["subtype"] = subtype.word;
    }
    json["data"] = Json::array();
    for (const scm::TriggerData& item : trigger.data)
        json["data"].push_back(DataJson(item));
    return json;
}

bool TriggerFromJson(const Json& value, scm::ServiceTrigger& trigger, std::string& key, std::string& problem)
{
    trigger = scm::ServiceTrigger();
    key.clear();
    if (!value.is_object()) {
        problem = "takes an object {\"action\", \"type\", \"subtype\", \"data\"}.";
        return false;
    }
    bool action = false, type = false;
    for (const auto& item : value.items()) {
        key = item.key();
        const Json& field = item.value();
        if (key == "action") {
            action = NumberOf(kActionWords, field, trigger.action);
            if (!action) {
                problem = "takes start or stop.";
                return false;
            }
        } else if (key == "type") {
            type = NumberOf(kTypeWords, field, trigger.type);
            if (!type) {
                problem = "takes device_interface, ip_address, domain, firewall_port, group_policy, "
                          "network_endpoint, custom_system_state, custom, aggregate or a number.";
                return false;
            }
        } else if (key == "subtype") {
            trigger.subtype.clear();
            if (field.is_null())
                continue;
            const bool known = field.is_string() && !SubtypeGuid(field.get<std::string>().c_str()).empty();
            if (known)
                trigger.subtype = SubtypeGuid(field.get<std::string>().c_str());
            else if (!field.is_string() || !GuidOfText(field.get<std::string>(), trigger.subtype)) {
                problem = "takes a GUID (such as 1ce20aba-9851-4421-9430-1ddeb766e809), a well-known subtype's "
                          "name (such as first_ip_address) or null.";
                return false;
            }
        } else if (key == "data") {
            if (!field.is_array()) {
                problem = "takes an array of data items.";
                return false;
            }
            trigger.data.clear();
            for (const Json& entry : field) {
                scm::TriggerData data;
                if (!DataOfJson(entry, data, problem))
                    return false;
                trigger.data.push_back(data);
            }
        } else {
            problem = "unknown key.";
            return false;
        }
    }
    key = !action ? "action" : !type ? "type" : "";
    if (!key.empty()) {
        problem = !action ? "every trigger needs one: start or stop." : "every trigger needs one.";
        return false;
    }
    return true;
}

} // namespace settings
