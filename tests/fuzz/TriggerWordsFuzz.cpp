// A trigger's words and its services-file object from arbitrary bytes (a
// command line, a line of the properties window, a file anyone may hand to
// apply): whatever is taken is said back in words that read to the same
// record, and its object reads back to the same record too.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "services/settings/TriggerWords.h"

namespace
{
void Check(bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string line(reinterpret_cast<const char*>(data), size);
    scm::ServiceTrigger trigger;
    std::string problem;
    if (!settings::TriggerFromWords(line, trigger, problem)) {
        Check(!problem.empty());
        return 0;
    }
    scm::ServiceTrigger again;
    Check(settings::TriggerFromWords(settings::WordsOfTrigger(trigger), again, problem) && again == trigger);
    std::string key;
    const settings::Json json = settings::TriggerJson(trigger);
    Check(settings::TriggerFromJson(settings::Json::parse(json.dump()), again, key, problem) && again == trigger);
    return 0;
}
