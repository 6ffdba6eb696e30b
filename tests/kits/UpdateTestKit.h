#pragma once

#include "editor/updates/Release.h"

#include <ostream>
#include <string>

namespace pkw::updates
{
/** Lets test failures show a release's four fields. */
inline void PrintTo (const Release& release, std::ostream* out)
{
    *out << "{ \"" << release.version << "\", \"" << release.page << "\", \"" << release.mac << "\", \""
         << release.windows << "\" }";
}
} // namespace pkw::updates

/** The service's answer naming a release of version, with addresses on the maker's site. */
inline std::string answerFor (const std::string& version)
{
    return R"({"plinkwell": {"version": ")" + version + R"(", "page": "https://www.corvessa.example/plinkwell",)"
           R"( "mac": "https://www.corvessa.example/dl/Plinkwell-)" + version + R"(.dmg",)"
           R"( "windows": "https://www.corvessa.example/dl/Plinkwell-)" + version + R"(.exe"}})";
}
