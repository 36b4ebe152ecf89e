/*
 * Prepares every screen test against the stub server and fills the session for one fixed exam.
 */
#include "screen_test.h"

#include "app/session.h"

namespace testsupport {

ScreenTest::ScreenTest()
{
    stub.start();
    app::reset_session();
    // The port is known only once the server is listening, so start comes first.
    app::session().Server_URL = stub.baseUrl();
}

app::Session& ScreenTest::session() const { return app::session(); }

void ScreenTest::chooseExam(const QString& teacher)
{
    app::Session& s = session();
    s.ks_id = QStringLiteral("7");
    s.KM_id = 2;
    s.User_ID = 5;
    s.School_ID = 1;
    s.KS_Name = QStringLiteral("期末考试");
    s.KM_Name = QStringLiteral("数学");
    s.JS_Name = teacher;
}

}  // namespace testsupport
