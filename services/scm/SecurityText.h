#pragma once
// The rule of the text a user gives for a service's security descriptor: the
// DACL alone, in SDDL ("D:" and its entries). The owner, the group and the
// system ACL are not changed through it, so that a copied descriptor cannot
// hand the service to another owner by the way. Pure: the system's reading of
// the entries comes after (services/scm/ServiceSecurity.h).
#include <string>

namespace scm
{
// "" when `sddl` holds a "D:" part and nothing else; otherwise the refusal,
// the words after the setting's name ("takes ...").
std::string DaclOnlyProblem(const std::string& sddl);

} // namespace scm
