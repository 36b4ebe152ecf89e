#include "admin/commands.h"

#include <ostream>

namespace velmora {

int run_layout(AdminContext& ctx, std::vector<std::string>)
{
    ctx.err << "velmora-admin: layout: not built yet\n";
    return 1;
}

int run_import(AdminContext& ctx, std::vector<std::string>)
{
    ctx.err << "velmora-admin: import: not built yet\n";
    return 1;
}

int run_sheets(AdminContext& ctx, std::vector<std::string>)
{
    ctx.err << "velmora-admin: sheets: not built yet\n";
    return 1;
}

}  // namespace velmora
