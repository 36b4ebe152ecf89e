#pragma once

namespace shell {

// Called first thing in main, before the application object: as root the
// embedded browser engine starts without its sandbox (the only way it runs
// as root), and the program says so once on stderr. Does nothing for other
// users or when the sandbox is off already.
void prepare_web_engine();

}  // namespace shell
