#include "admin/commands.h"

#include <ostream>

namespace velmora {

int run_template(AdminContext& ctx, std::vector<std::string>)
{
    ctx.err << "velmora-admin: template: not built yet\n";
    return 1;
}

int run_load(AdminContext& ctx, std::vector<std::string>)
{
    ctx.err << "velmora-admin: load: not built yet\n";
    return 1;
}

int run_results(AdminContext& ctx, std::vector<std::string>)
{
    ctx.err << "velmora-admin: results: not built yet\n";
    return 1;
}

}  // namespace velmora
