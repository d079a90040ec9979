#include "services/manifest/Manifest.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace manifest
{
namespace
{
using Json = nlohmann::ordered_json;

const int kVersion = 1;
// Deeper than any file of ours nests; a deeper one is refused before it is
// parsed, so that no shape of input can exhaust the stack.
const size_t kMaxDepth = 32;
// The subkey value that is its key's default value, as regedit names it.
const char kDefaultValue[] = "Default";

// Thrown by the checks below, caught in Parse: the first problem ends the read.
struct Refusal {
    Error error;
};

[[noreturn]] void Refuse(const std::string& message)
{
    throw Refusal{{ERROR_INVALID_PARAMETER, message}};
}

// A name or key of the file as a message shows it: a control character (a
// line end in a key, say) as its JSON escape, so that the message stays one line.
std::string Shown(const std::string& text)
{
    std::string shown;
    for (const char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) {
            shown += c;
            continue;
        }
        switch (c) {
        case '\n': shown += "\\n"; break;
        case '\r': shown += "\\r"; break;
        case '\t': shown += "\\t"; break;
        default: {
            char escape[7];
            snprintf(escape, sizeof(escape), "\\u%04x", byte);
            shown += escape;
        }
        }
    }
    return shown;
}

bool EqualNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The deepest nesting of arrays and objects, strings skipped.
size_t Depth(const std::string& text)
{
    size_t depth = 0;
    size_t deepest = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

const char kHexDigits[] = "0123456789abcdef";

std::string ToHex(const std::string& bytes)
{
    std::string hex;
    for (const char c : bytes) {
        const unsigned char byte = static_cast<unsigned char>(c);
        hex += kHexDigits[byte >> 4];
        hex += kHexDigits[byte & 0xF];
    }
    return hex;
}

int HexDigit(char c)
{
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const char* found = strchr(kHexDigits, lower);
    return c != '\0' && found ? static_cast<int>(found - kHexDigits) : -1;
}

bool FromHex(const std::string& hex, std::string* bytes)
{
    if (hex.size() % 2 != 0)
        return false;
    bytes->clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int high = HexDigit(hex[i]);
        const int low = HexDigit(hex[i + 1]);
        if (high < 0 || low < 0)
            return false;
        bytes->push_back(static_cast<char>(high << 4 | low));
    }
    return true;
}

// A value name as a member of the file's objects: a subkey's default value
// as "Default", a name beginning with "$" with a second one.
std::string MemberName(const std::string& name, bool inSubkey)
{
    if (inSubkey && name.empty())
        return kDefaultValue;
    return !name.empty() && name[0] == '$' ? "$" + name : name;
}

Json ValuesJson(const std::vector<HostedValue>& values, bool inSubkey);

Json ValueJson(const HostedValue& value)
{
    switch (value.kind) {
    case HostedValue::Kind::Remove: return Json();
    case HostedValue::Kind::Text: return value.text;
    case HostedValue::Kind::Number: return value.number;
    case HostedValue::Kind::List: {
        Json list = Json::array();
        for (const std::string& item : value.list)
            list.push_back(item);
        return list;
    }
    case HostedValue::Kind::Typed: {
        Json typed = Json::object();
        if (value.type == REG_SZ || value.type == REG_EXPAND_SZ) {
            typed[value.type == REG_SZ ? "$sz" : "$expand_sz"] = value.text;
        } else if (value.type == REG_QWORD && value.data.size() == sizeof(unsigned long long)) {
            unsigned long long qword = 0;
            memcpy(&qword, value.data.data(), sizeof(qword));
            typed["$qword"] = qword;
        } else {
            typed["$binary"] = ToHex(value.data);
            if (value.type != REG_BINARY)
                typed["$type"] = value.type;
        }
        return typed;
    }
    case HostedValue::Kind::Subkey: {
        // Its members never begin with a single "$": no subkey reads as a typed form.
        const Json subkey = ValuesJson(value.subkey, true);
        if (value.sameName.empty())
            return subkey;
        Json pair = Json::object();
        if (!value.sameName.empty())
            pair["$value"] = ValueJson(value.sameName.front());
        pair["$subkey"] = subkey;
        return pair;
    }
    }
    return Json();
}

Json ValuesJson(const std::vector<HostedValue>& values, bool inSubkey)
{
    Json json = Json::object();
    for (const HostedValue& value : values)
        json[MemberName(value.name, inSubkey)] = ValueJson(value);
    return json;
}

// Reads the keys of one entry; every problem is named with the entry and key.
class EntryReader
{
  public:
    explicit EntryReader(size_t index) : m_index(index) {}

    Entry Read(const Json& object)
    {
        if (!object.is_object())
            Fail("", "an entry is an object.");
        const auto name = object.find("name");
        if (name == object.end() || !name->is_string() || name->get<std::string>().empty())
            Fail("name", "every entry needs a name, a text.");
        m_entry.name = name->get<std::string>();
        for (const auto& item : object.items())
            ReadKey(item.key(), item.value());
        if (m_entry.absent && object.size() > (object.contains("state") ? 2u : 1u))
            for (const auto& item : object.items())
                if (item.key() != "name" && item.key() != "state")
                    Fail(item.key(), "an absent service takes only name and state.");
        if (m_entry.harden && m_entry.account)
            Fail("account", "harden gives the service an account of its own: it takes no account.");
        return m_entry;
    }

  private:
    [[noreturn]] void Fail(const std::string& key, const std::string& problem) const
    {
        Refuse(EntryProblem(m_index, m_entry.name, key, problem));
    }

    DWORD Number(const std::string& key, const Json& value, DWORD max = 0xFFFFFFFFu) const
    {
        if (!value.is_number_unsigned() || value.get<unsigned long long>() > max)
            Fail(key, "takes a whole number from 0 to " + std::to_string(max) + ".");
        return static_cast<DWORD>(value.get<unsigned long long>());
    }

    std::string Text(const std::string& key, const Json& value) const
    {
        if (!value.is_string())
            Fail(key, "takes a text.");
        return value.get<std::string>();
    }

    bool Flag(const std::string& key, const Json& value) const
    {
        if (!value.is_boolean())
            Fail(key, "takes true or false.");
        return value.get<bool>();
    }

    std::vector<std::string> Texts(const std::string& key, const Json& value) const
    {
        if (!value.is_array())
            Fail(key, "takes an array of texts.");
        std::vector<std::string> texts;
        for (const Json& item : value) {
            if (!item.is_string())
                Fail(key, "takes an array of texts.");
            texts.push_back(item.get<std::string>());
        }
        return texts;
    }

    void ReadKey(const std::string& key, const Json& value)
    {
        if (key == "name")
            return;
        if (key == "state") {
            const std::string state = value.is_string() ? value.get<std::string>() : std::string();
            if (state != "present" && state != "absent")
                Fail(key, "takes present or absent.");
            m_entry.absent = state == "absent";
        } else if (key == "hosted") {
            m_entry.hosted = ReadHosted(value);
        } else if (key == "running") {
            m_entry.running = Flag(key, value);
        } else if (key == "harden") {
            m_entry.harden = Flag(key, value);
        } else if (key == "dependents") {
            Fail(key, "is read from the machine: set depends_on of the services that depend on this one.");
        } else {
            ReadSetting(key, value);
        }
    }

    // A key of the service's own settings, read by its row.
    void ReadSetting(const std::string& key, const Json& value)
    {
        for (const settings::Row& row : settings::Rows()) {
            if (!row.fileKey || key != row.fileKey || !row.fromFile)
                continue;
            try {
                row.fromFile(value, m_entry);
            } catch (const settings::FileProblem& problem) {
                Fail(problem.key.empty() ? key : problem.key, problem.problem);
            }
            return;
        }
        Fail(key, "unknown key.");
    }

    std::vector<HostedValue> ReadHosted(const Json& value) const
    {
        if (!value.is_object())
            Fail("hosted", "takes an object of the host's values by their registry names.");
        return ReadValues("hosted", value, false);
    }

    // The members of the hosted object or of a subkey's, by their names.
    std::vector<HostedValue> ReadValues(const std::string& place, const Json& object, bool inSubkey) const
    {
        std::vector<HostedValue> values;
        for (const auto& item : object.items()) {
            const std::string key = place + "." + item.key();
            if (item.key().empty())
                Fail(place, "a value needs a name.");
            if (item.key()[0] == '$' && (item.key().size() < 2 || item.key()[1] != '$'))
                Fail(key, "a name beginning with $ is written with two.");
            std::string name = item.key()[0] == '$' ? item.key().substr(1) : item.key();
            if (inSubkey && name == kDefaultValue)
                name.clear();
            for (const HostedValue& earlier : values)
                if (EqualNoCase(earlier.name, name))
                    Fail(key, "named twice.");
            HostedValue hosted = ReadValue(key, item.value());
            hosted.name = name;
            for (HostedValue& same : hosted.sameName)
                same.name = name;
            values.push_back(std::move(hosted));
        }
        return values;
    }

    static bool IsTypedForm(const Json& value)
    {
        if (!value.is_object() || value.empty())
            return false;
        for (const auto& item : value.items())
            if (item.key().size() < 2 || item.key()[0] != '$' || item.key()[1] == '$')
                return false;
        return true;
    }

    HostedValue ReadValue(const std::string& key, const Json& field) const
    {
        HostedValue hosted;
        if (field.is_null()) {
            hosted.kind = HostedValue::Kind::Remove;
        } else if (field.is_string()) {
            hosted.kind = HostedValue::Kind::Text;
            hosted.text = field.get<std::string>();
        } else if (field.is_number()) {
            hosted.kind = HostedValue::Kind::Number;
            hosted.number = Number(key, field);
        } else if (field.is_array()) {
            hosted.kind = HostedValue::Kind::List;
            hosted.list = Texts(key, field);
        } else if (IsTypedForm(field)) {
            hosted = ReadTyped(key, field);
        } else if (field.is_object()) {
            hosted.kind = HostedValue::Kind::Subkey;
            hosted.subkey = ReadValues(key, field, true);
        } else {
            Fail(key, "takes a text, a number, an array of texts, an object or null.");
        }
        return hosted;
    }

    HostedValue ReadTyped(const std::string& key, const Json& field) const
    {
        const auto member = [&field](const char* name) {
            const auto found = field.find(name);
            return found == field.end() ? nullptr : &*found;
        };
        const std::string forms = "takes one of {\"$sz\": TEXT}, {\"$expand_sz\": TEXT}, {\"$qword\": NUMBER}, "
                                  "{\"$binary\": HEX, \"$type\": N} or {\"$value\": ..., \"$subkey\": {...}}.";
        HostedValue hosted;
        hosted.kind = HostedValue::Kind::Typed;
        const Json* text = nullptr;
        if (field.size() == 1 && ((text = member("$sz")) || (text = member("$expand_sz")))) {
            hosted.type = member("$sz") ? REG_SZ : REG_EXPAND_SZ;
            hosted.text = Text(key, *text);
        } else if (field.size() == 1 && member("$qword")) {
            const Json& number = *member("$qword");
            if (!number.is_number_unsigned())
                Fail(key, "$qword takes a whole number from 0 to 18446744073709551615.");
            const unsigned long long qword = number.get<unsigned long long>();
            hosted.type = REG_QWORD;
            hosted.data.assign(reinterpret_cast<const char*>(&qword), sizeof(qword));
        } else if (member("$binary") && field.size() == (member("$type") ? 2u : 1u)) {
            hosted.type = member("$type") ? Number(key + ".$type", *member("$type")) : REG_BINARY;
            if (hosted.type == REG_SZ || hosted.type == REG_EXPAND_SZ || hosted.type == REG_MULTI_SZ)
                Fail(key + ".$type", "a string type is written as a text, $sz, $expand_sz or an array.");
            if (!FromHex(Text(key, *member("$binary")), &hosted.data))
                Fail(key, "$binary takes its bytes as pairs of hexadecimal digits.");
        } else if (member("$subkey") && field.size() == (member("$value") ? 2u : 1u)) {
            const Json& subkey = *member("$subkey");
            if (!subkey.is_object() || IsTypedForm(subkey))
                Fail(key + ".$subkey", "takes an object: the subkey's values.");
            hosted.kind = HostedValue::Kind::Subkey;
            hosted.subkey = ReadValues(key, subkey, true);
            if (member("$value")) {
                HostedValue value = ReadValue(key + ".$value", *member("$value"));
                if (value.kind == HostedValue::Kind::Subkey)
                    Fail(key + ".$value", "takes a value: the subkey is $subkey.");
                hosted.sameName.push_back(std::move(value));
            }
        } else {
            Fail(key, forms);
        }
        return hosted;
    }

    size_t m_index;
    Entry m_entry;
};

void ReadDocument(const Json& document, std::vector<Entry>* entries)
{
    if (!document.is_object())
        Refuse("The file is one object: {\"korvald\": 1, \"services\": [...]}.");
    for (const auto& item : document.items())
        if (item.key() != "korvald" && item.key() != "services")
            Refuse("Key " + Shown(item.key()) + ": unknown key.");
    const auto version = document.find("korvald");
    if (version == document.end() || !version->is_number_unsigned() || version->get<unsigned long long>() != kVersion)
        Refuse("Key korvald: this korvaldc reads files of version " + std::to_string(kVersion) + ".");
    const auto services = document.find("services");
    if (services == document.end() || !services->is_array())
        Refuse("Key services: takes an array of entries.");
    std::vector<Entry> read;
    for (size_t i = 0; i < services->size(); ++i) {
        Entry entry = EntryReader(i + 1).Read((*services)[i]);
        for (const Entry& earlier : read)
            if (EqualNoCase(earlier.name, entry.name))
                Refuse(EntryProblem(i + 1, entry.name, "name", "the service is named by an earlier entry too."));
        read.push_back(std::move(entry));
    }
    *entries = std::move(read);
}

} // namespace

std::string EntryProblem(size_t index, const std::string& name, const std::string& key, const std::string& problem)
{
    std::string place = "Entry " + std::to_string(index);
    if (!name.empty())
        place += " (" + Shown(name) + ")";
    if (!key.empty())
        place += ", key " + Shown(key);
    return place + ": " + problem;
}

std::pair<size_t, size_t> LineAndColumn(const std::string& text, size_t offset)
{
    offset = std::min(offset, text.size());
    size_t line = 1;
    size_t lineStart = 0;
    for (size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    return {line, offset - lineStart + 1};
}

bool Parse(const std::string& text, std::vector<Entry>* entries, Error* error)
{
    try {
        if (Depth(text) > kMaxDepth)
            Refuse("The file nests arrays and objects deeper than " + std::to_string(kMaxDepth) + ".");
        Json document;
        try {
            document = Json::parse(text);
        } catch (const Json::parse_error& e) {
            // The byte is 1-based: the one the parser stopped at.
            const auto place = LineAndColumn(text, e.byte > 0 ? e.byte - 1 : 0);
            throw Refusal{{ERROR_INVALID_DATA, "Not JSON at line " + std::to_string(place.first) + ", column " +
                                                   std::to_string(place.second) + "."}};
        }
        ReadDocument(document, entries);
        return true;
    } catch (const Refusal& refusal) {
        *error = refusal.error;
    } catch (const std::exception&) {
        *error = {ERROR_INVALID_DATA, "Not JSON: the file cannot be read as UTF-8 JSON."};
    }
    return false;
}

std::string Write(const std::vector<Entry>& entries)
{
    Json services = Json::array();
    for (const Entry& entry : entries) {
        Json object;
        object["name"] = entry.name;
        if (entry.absent) {
            object["state"] = "absent";
            services.push_back(object);
            continue;
        }
        for (const settings::Row& row : settings::Rows())
            if (row.toFile)
                row.toFile(entry, object);
        if (entry.hosted)
            object["hosted"] = ValuesJson(*entry.hosted, false);
        if (entry.running)
            object["running"] = *entry.running;
        services.push_back(object);
    }
    Json document;
    document["korvald"] = kVersion;
    document["services"] = services;
    return document.dump(2);
}

} // namespace manifest
