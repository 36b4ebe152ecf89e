/*
 * Keeps the program's one Session, created on first call.
 */
#include "app/session.h"

namespace app {

Session& session()
{
    static Session s;
    return s;
}

// A fresh Session takes a new Start_Time too.
void reset_session() { session() = Session {}; }

}  // namespace app
