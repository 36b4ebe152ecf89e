/*
 * Turns the browser engine's sandbox off through its environment switch when the environment
 * refuses it, and says so on stderr.
 */
#include "shell/web_engine_setup.h"

#include "app/web_engine_env.h"

#include <QtGlobal>
#include <cstdio>

namespace shell {

void prepare_web_engine()
{
    if (!app::sandbox_refuses(app::EngineEnvironment::current()))
        return;
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    std::fputs(
        "tavix: running as root: the embedded browser (help page, reports) starts without its sandbox\n", stderr);
}

}  // namespace shell
