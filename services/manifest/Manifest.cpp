#include "services/manifest/Manifest.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdio>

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
const DWORD kNeverReset = 0xFFFFFFFFu;

struct ActionWord {
    const char* word;
    DWORD type;
};
const ActionWord kActionWords[] = {{"none", SC_ACTION_NONE},
                                   {"restart", SC_ACTION_RESTART},
                                   {"run", SC_ACTION_RUN_COMMAND},
                                   {"reboot", SC_ACTION_REBOOT}};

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

std::string Alternatives(const std::vector<std::string>& words)
{
    std::string text;
    for (size_t i = 0; i < words.size(); ++i)
        text += (i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + words[i];
    return text;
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

// Reads the keys of one entry; every problem is named with the entry and key.
class EntryReader
{
  public:
    EntryReader(size_t index, const Words& words) : m_index(index), m_words(words) {}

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
        if (m_entry.hosted && m_entry.path)
            Fail("path", "a hosted service has no path: the host's is Korvald's to choose.");
        if (m_entry.harden && m_entry.account)
            Fail("account", "harden gives the service an account of its own: it takes no account.");
        return m_entry;
    }

  private:
    [[noreturn]] void Fail(const std::string& key, const std::string& problem) const
    {
        Refuse(EntryProblem(m_index, m_entry.name, key, problem));
    }

    std::string Text(const std::string& key, const Json& value) const
    {
        if (!value.is_string())
            Fail(key, "takes a text.");
        return value.get<std::string>();
    }

    DWORD Number(const std::string& key, const Json& value, DWORD max = 0xFFFFFFFFu) const
    {
        if (!value.is_number_unsigned() || value.get<unsigned long long>() > max)
            Fail(key, "takes a whole number from 0 to " + std::to_string(max) + ".");
        return static_cast<DWORD>(value.get<unsigned long long>());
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

    const Word& WordOf(const std::string& key, const Json& value, const std::vector<Word>& table) const
    {
        std::vector<std::string> names;
        for (const Word& row : table)
            names.push_back(row.word);
        if (value.is_string())
            for (const Word& row : table)
                if (row.word == value.get<std::string>())
                    return row;
        Fail(key, "takes " + Alternatives(names) + ".");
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
        } else if (key == "display") {
            m_entry.display = Text(key, value);
        } else if (key == "description") {
            m_entry.description = value.is_null() ? std::string() : Text(key, value);
        } else if (key == "path") {
            m_entry.path = Text(key, value);
            if (m_entry.path->empty())
                Fail(key, "a path cannot be empty.");
        } else if (key == "type") {
            m_entry.type = WordOf(key, value, m_words.types).value;
        } else if (key == "interactive") {
            m_entry.interactive = Flag(key, value);
        } else if (key == "start") {
            const Word& start = WordOf(key, value, m_words.starts);
            m_entry.start = start.value;
            m_entry.delayed = start.delayed;
        } else if (key == "error") {
            m_entry.error = WordOf(key, value, m_words.errors).value;
        } else if (key == "group") {
            m_entry.group = Text(key, value);
        } else if (key == "account") {
            m_entry.account = Text(key, value);
            if (m_entry.account->empty())
                Fail(key, "an account cannot be empty.");
        } else if (key == "password_env") {
            m_entry.passwordEnvGiven = true;
            if (!value.is_null())
                m_entry.passwordEnv = Text(key, value);
            if (m_entry.passwordEnv && m_entry.passwordEnv->empty())
                Fail(key, "takes the name of an environment variable, or null.");
        } else if (key == "depends_on") {
            m_entry.dependsOn = Texts(key, value);
            for (const std::string& dependency : *m_entry.dependsOn)
                if (dependency.empty() || dependency == "+")
                    Fail(key, "a dependency needs a name.");
        } else if (key == "recovery") {
            m_entry.recovery = ReadRecovery(value);
        } else if (key == "hosted") {
            m_entry.hosted = ReadHosted(value);
        } else if (key == "harden") {
            m_entry.harden = Flag(key, value);
        } else if (key == "dependents") {
            Fail(key, "is read from the machine: set depends_on of the services that depend on this one.");
        } else {
            Fail(key, "unknown key.");
        }
    }

    Recovery ReadRecovery(const Json& value) const
    {
        if (!value.is_object())
            Fail("recovery", "takes an object.");
        Recovery recovery;
        for (const auto& item : value.items()) {
            const std::string key = "recovery." + item.key();
            const Json& field = item.value();
            if (item.key() == "actions") {
                if (!field.is_array())
                    Fail(key, "takes an array of {\"action\", \"delay_ms\"}.");
                recovery.actions.emplace();
                for (const Json& action : field)
                    recovery.actions->push_back(ReadAction(key, action));
            } else if (item.key() == "reset_seconds") {
                // INFINITE: the count of failures is never reset.
                const bool never = field.is_number_unsigned() && field.get<unsigned long long>() == kNeverReset;
                recovery.resetSeconds = never ? kNeverReset : Number(key, field, m_words.maxResetSeconds);
            } else if (item.key() == "command") {
                recovery.command = Text(key, field);
            } else if (item.key() == "reboot_message") {
                recovery.rebootMessage = Text(key, field);
            } else if (item.key() == "on_non_crash_failures") {
                recovery.onNonCrashFailures = Flag(key, field);
            } else {
                Fail(key, "unknown key.");
            }
        }
        return recovery;
    }

    RecoveryAction ReadAction(const std::string& key, const Json& value) const
    {
        if (!value.is_object())
            Fail(key, "takes an array of {\"action\", \"delay_ms\"}.");
        RecoveryAction action;
        bool named = false;
        for (const auto& item : value.items()) {
            if (item.key() == "action") {
                const ActionWord* found = nullptr;
                for (const ActionWord& row : kActionWords)
                    if (item.value().is_string() && item.value().get<std::string>() == row.word)
                        found = &row;
                if (!found)
                    Fail(key + ".action", "takes none, restart, run or reboot.");
                action.type = found->type;
                named = true;
            } else if (item.key() == "delay_ms") {
                action.delayMs = Number(key + ".delay_ms", item.value(), m_words.maxDelayMs);
            } else {
                Fail(key + "." + item.key(), "unknown key.");
            }
        }
        if (!named)
            Fail(key + ".action", "every action needs one: none, restart, run or reboot.");
        return action;
    }

    std::vector<HostedValue> ReadHosted(const Json& value) const
    {
        if (!value.is_object())
            Fail("hosted", "takes an object of the host's values by their registry names.");
        std::vector<HostedValue> values;
        for (const auto& item : value.items()) {
            const std::string key = "hosted." + item.key();
            if (item.key().empty())
                Fail("hosted", "a value needs a name.");
            for (const HostedValue& earlier : values)
                if (EqualNoCase(earlier.name, item.key()))
                    Fail(key, "named twice.");
            HostedValue hosted;
            hosted.name = item.key();
            const Json& field = item.value();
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
            } else if (field.is_object()) {
                hosted.kind = HostedValue::Kind::Subkey;
                for (const auto& sub : field.items()) {
                    if (!sub.value().is_null() && !sub.value().is_string())
                        Fail(key + "." + sub.key(), "takes a text, or null.");
                    const std::string name = sub.key() == kDefaultValue ? std::string() : sub.key();
                    std::optional<std::string> text;
                    if (sub.value().is_string())
                        text = sub.value().get<std::string>();
                    hosted.subkey.emplace_back(name, text);
                }
            } else {
                Fail(key, "takes a text, a number, an array of texts, an object or null.");
            }
            values.push_back(std::move(hosted));
        }
        return values;
    }

    size_t m_index;
    const Words& m_words;
    Entry m_entry;
};

void ReadDocument(const Json& document, const Words& words, std::vector<Entry>* entries)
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
        Entry entry = EntryReader(i + 1, words).Read((*services)[i]);
        for (const Entry& earlier : read)
            if (EqualNoCase(earlier.name, entry.name))
                Refuse(EntryProblem(i + 1, entry.name, "name", "the service is named by an earlier entry too."));
        read.push_back(std::move(entry));
    }
    *entries = std::move(read);
}

const Word* FindValue(const std::vector<Word>& table, DWORD value, bool delayed)
{
    for (const Word& row : table)
        if (row.value == value && row.delayed == delayed)
            return &row;
    return nullptr;
}

Json WordJson(const std::vector<Word>& table, DWORD value, bool delayed = false)
{
    const Word* word = FindValue(table, value, delayed);
    return word ? Json(word->word) : Json();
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

bool Parse(const std::string& text, const Words& words, std::vector<Entry>* entries, Error* error)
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
        ReadDocument(document, words, entries);
        return true;
    } catch (const Refusal& refusal) {
        *error = refusal.error;
    } catch (const std::exception&) {
        *error = {ERROR_INVALID_DATA, "Not JSON: the file cannot be read as UTF-8 JSON."};
    }
    return false;
}

std::string Write(const std::vector<Entry>& entries, const Words& words)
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
        if (entry.display)
            object["display"] = *entry.display;
        if (entry.description)
            object["description"] = *entry.description;
        if (entry.path)
            object["path"] = *entry.path;
        if (entry.type)
            object["type"] = WordJson(words.types, *entry.type);
        if (entry.interactive)
            object["interactive"] = *entry.interactive;
        if (entry.start)
            object["start"] = WordJson(words.starts, *entry.start, entry.delayed);
        if (entry.error)
            object["error"] = WordJson(words.errors, *entry.error);
        if (entry.group)
            object["group"] = *entry.group;
        if (entry.account)
            object["account"] = *entry.account;
        if (entry.passwordEnvGiven)
            object["password_env"] = entry.passwordEnv ? Json(*entry.passwordEnv) : Json();
        if (entry.dependsOn) {
            object["depends_on"] = Json::array();
            for (const std::string& name : *entry.dependsOn)
                object["depends_on"].push_back(name);
        }
        if (entry.recovery) {
            const Recovery& recovery = *entry.recovery;
            Json json = Json::object();
            if (recovery.actions) {
                json["actions"] = Json::array();
                for (const RecoveryAction& action : *recovery.actions) {
                    Json row;
                    for (const ActionWord& word : kActionWords)
                        if (word.type == action.type)
                            row["action"] = word.word;
                    row["delay_ms"] = action.delayMs;
                    json["actions"].push_back(row);
                }
            }
            if (recovery.resetSeconds)
                json["reset_seconds"] = *recovery.resetSeconds;
            if (recovery.command)
                json["command"] = *recovery.command;
            if (recovery.rebootMessage)
                json["reboot_message"] = *recovery.rebootMessage;
            if (recovery.onNonCrashFailures)
                json["on_non_crash_failures"] = *recovery.onNonCrashFailures;
            object["recovery"] = json;
        }
        if (entry.hosted) {
            Json json = Json::object();
            for (const HostedValue& value : *entry.hosted) {
                Json& field = json[value.name];
                switch (value.kind) {
                case HostedValue::Kind::Remove: field = Json(); break;
                case HostedValue::Kind::Text: field = value.text; break;
                case HostedValue::Kind::Number: field = value.number; break;
                case HostedValue::Kind::List:
                    field = Json::array();
                    for (const std::string& item : value.list)
                        field.push_back(item);
                    break;
                case HostedValue::Kind::Subkey:
                    field = Json::object();
                    for (const auto& sub : value.subkey)
                        field[sub.first.empty() ? kDefaultValue : sub.first] = sub.second ? Json(*sub.second) : Json();
                    break;
                }
            }
            object["hosted"] = json;
        }
        services.push_back(object);
    }
    Json document;
    document["korvald"] = kVersion;
    document["services"] = services;
    return document.dump(2);
}

} // namespace manifest
