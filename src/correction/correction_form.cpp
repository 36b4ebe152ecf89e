#include "correction/correction_form.h"

#include "app/app_paths.h"
#include "app/dialogs.h"
#include "app/services.h"
#include "app/session.h"
#include "app/subject_cache.h"
#include "app/vbtext.h"
#include "correction/entry_panel.h"
#include "correction/layout_rules.h"
#include "correction/leader_queue.h"
#include "correction/marking_settings.h"
#include "correction/objective_rules.h"
#include "correction/objective_sheet.h"
#include "correction/page_display.h"
#include "correction/question_bar.h"
#include "correction/queue_rules.h"
#include "correction/replies.h"
#include "correction/requests.h"
#include "correction/settings_rules.h"
#include "correction/sheet_view.h"
#include "net/base64_decode.h"
#include "net/page_channel.h"
#include "net/page_errors.h"
#include "protocol/markers.h"
#include "protocol/pages.h"
#include "ui/image_page_view.h"
#include "ui/status_box.h"
#include "ui/widget_names.h"

#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <utility>

namespace correction {

using protocol::Page;
namespace marker = protocol::marker;

namespace {

// Room for the buttons, the score box and a problem paper's actions.
constexpr int kQueueWidth = 600;
// The marking settings over the display's right side.
constexpr int kSettingsWidth = 560;

}  // namespace

QString CorrectionForm::title_text(const QString& examName, const QString& subjectName, const QString& teacher)
{
    return QStringLiteral("Velmora——《批阅主观试题》考试名称：") + examName + QStringLiteral("； 科目：") + subjectName
        + QStringLiteral("； 当前用户：") + teacher;
}

CorrectionForm::CorrectionForm(app::Services& services, QWidget* parent)
    : ui::WorkScreen(services, title_text(app::session().KS_Name, app::session().KM_Name, app::session().JS_Name),
        QStringLiteral("正在读取试题，请等待..."), QStringLiteral(" 当前状态 "), parent)
{
    setObjectName(QStringLiteral("Form6"));
    web1_ = ui::named(new net::PageChannel(services.network, this), "WebBrowser1");
    connect(web1_, &net::PageChannel::completed, this, &CorrectionForm::on_page1);
    display_ = new PageDisplay(this);
    sheet_ = new ObjectiveSheet(this);
    entry_ = new EntryPanel(this);
    connect(entry_, &EntryPanel::lookupClicked, this, &CorrectionForm::Command1_Click);
    connect(entry_, &EntryPanel::saveClicked, this, &CorrectionForm::Command2_Click);
    connect(&entry_->questions(), &QuestionBar::selected, this, &CorrectionForm::selectQuestion);
    connect(entry_, &EntryPanel::recogniseClicked, sheet_, &ObjectiveSheet::recognise);
    connect(entry_, &EntryPanel::adjustingToggled, sheet_, &ObjectiveSheet::setAdjusting);
    connect(entry_, &EntryPanel::togglingToggled, sheet_, &ObjectiveSheet::setToggling);
    connect(sheet_, &ObjectiveSheet::totalChanged, entry_, &EntryPanel::setScore);
    connect(entry_, &EntryPanel::restoreClicked, sheet_, &ObjectiveSheet::restoreItems);
    connect(sheet_, &ObjectiveSheet::movedChanged, entry_, &EntryPanel::setRestoreEnabled);
    connect(sheet_, &ObjectiveSheet::statusChanged, entry_, &EntryPanel::setSheetStatus);
    connect(entry_, &EntryPanel::sheetZoomChanged, sheet_, &ObjectiveSheet::setZoom);

    // A leader's queue requests never take the place of a lookup or a save.
    queueChannel_ = ui::named(new net::PageChannel(services.network, this), "QueueChannel");
    connect(queueChannel_, &net::PageChannel::completed, this, &CorrectionForm::on_queue);
    queue_ = new LeaderQueue(this);
    queue_->hide();  // until the list says this teacher leads the subject
    connect(queue_, &LeaderQueue::queueChosen, this, &CorrectionForm::takeNext);
    connect(queue_, &LeaderQueue::scoreGiven, this, [this](const QueueItem& item, const QString& score) {
        queueChannel_->navigate(resolve_score_url(app::session(), item.work_id, score));
    });
    connect(queue_, &LeaderQueue::sentBack, this,
        [this](const QueueItem& item) { queueChannel_->navigate(resolve_back_url(app::session(), item.work_id)); });
    connect(queue_, &LeaderQueue::closedBlank, this, [this](const QueueItem& item, const QString& reason) {
        queueChannel_->navigate(resolve_blank_url(app::session(), item.work_id, reason));
    });
    connect(queue_, &LeaderQueue::left, this, &CorrectionForm::leaveQueue);

    // Settings go on a channel of their own too: a change is never cut off
    // by a lookup or a queue's next answer.
    settingsChannel_ = ui::named(new net::PageChannel(services.network, this), "SettingsChannel");
    connect(settingsChannel_, &net::PageChannel::completed, this, &CorrectionForm::on_settings);
    settings_ = new MarkingSettings(this);
    connect(queue_, &LeaderQueue::settingsChosen, settings_, &MarkingSettings::toggle);
    connect(settings_, &MarkingSettings::refreshWanted, this,
        [this](const QString& th) { settingsChannel_->navigate(settings_url(app::session(), th)); });
    connect(settings_, &MarkingSettings::changeWanted, this,
        [this](const QString& th, int mode, const QString& tolerance, const QString& rate) {
            settingsChannel_->navigate(settings_change_url(app::session(), th, mode, tolerance, rate));
        });
    connect(settings_, &MarkingSettings::controlWanted, this,
        [this](const QString& th, qint32 work_id, const QString& score) {
            controlSent_ = work_id;
            settingsChannel_->navigate(control_on_url(app::session(), th, work_id, score));
        });
    connect(settings_, &MarkingSettings::controlEndWanted, this, [this](const QString& th, qint32 work_id) {
        settingsChannel_->navigate(control_off_url(app::session(), th, work_id));
    });
    open();
}

CorrectionForm::~CorrectionForm() = default;

void CorrectionForm::open()
{
    const app::Session& s = app::session();
    state_ = CorrectionState {};
    resize(1280, 860);
    setWindowState(windowState() | Qt::WindowMaximized);
    placeControls();
    show_status(true, QStringLiteral(" 正在从服务器读取试题题号，请等待..."));
    web1_->navigate(question_list_url(s));
    display_->showBlank();
    display_->resetZoom();
    state_.img_scale = display_->img_scale();
}

void CorrectionForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeControls();
}

void CorrectionForm::placeControls()
{
    const int W = width(), H = height();
    QGroupBox* frame6 = display_->zoomBox();
    frame6->adjustSize();
    const int headerH = frame6->height() + 4;
    display_->label2()->move(5, (headerH - display_->label2()->sizeHint().height()) / 2);
    display_->label2()->adjustSize();
    display_->label3()->setGeometry(100, 0, std::max(100, W - frame6->width() - 110), headerH);
    const bool queued = !queue_->isHidden();
    const int panelH = std::max(entry_->sizeHint().height(), queued ? queue_->sizeHint().height() : 0);
    const QRect frame1(5, entry_->y(), entry_->width(), panelH);
    const CorrectionLayout l = correction_layout(W, H, frame1, frame6->width(), headerH, 5, queued ? kQueueWidth : 0);
    entry_->setGeometry(l.frame1);
    if (queued)
        queue_->setGeometry(l.queue);
    display_->view().setGeometry(l.display);
    sheet_->view().setGeometry(l.display);
    frame6->move(l.frame6Left, 0);
    const int settingsW = std::min(kSettingsWidth, l.display.width());
    const int settingsH = std::min(std::max(settings_->sizeHint().height(), 360), l.display.height());
    settings_->setGeometry(l.display.right() - settingsW + 1, l.display.top(), settingsW, settingsH);
    if (statusBox().isShown())
        show_status(true, statusBox().text());
}

QRect CorrectionForm::statusArea() const { return display_->view().geometry(); }

void CorrectionForm::on_page1(const net::PageResult& r)
{
    const Page page = correction_page(r.url);
    if (r.replaced) {
        // A question picked while a save was on its way: the save's answer
        // is lost, so the leader must look again rather than trust it.
        if (page == Page::SaveFs || page == Page::SaveKgtFs) {
            state_.sentScore.clear();
            services_.dialogs.message(save_unconfirmed_message());
        }
        return;
    }
    if (!pageReadable(r))
        return;
    switch (page) {
    case Page::GetTh:
        list_th(r.text);
        break;
    case Page::GetSt:
        lookup_reply(r.text);
        break;
    case Page::SaveFs:
        state_.sentScore.clear();
        services_.dialogs.message(r.text);
        break;
    case Page::DownSt:
        image_reply(r.text);
        break;
    case Page::KsBox:
        read_box(r.text);
        break;
    case Page::SaveKgtFs:
        objective_save_reply(r.text);
        break;
    default:
        break;
    }
}

void CorrectionForm::list_th(const QString& reply)
{
    const app::Session& s = app::session();
    const QuestionList list = parse_question_list(reply);
    switch (list.kind) {
    case QuestionList::NoRights: {
        const QString text = no_rights_text(s.KS_Name, s.KM_Name);
        entry_->questions().showRefusal(text);
        state_.has_qx = false;
        break;
    }
    case QuestionList::NoQuestions: {
        const QString text = no_questions_text(s.KS_Name, s.KM_Name);
        entry_->questions().showRefusal(text);
        entry_->setLookupEnabled(false);
        break;
    }
    case QuestionList::Questions:
        entry_->questions().showQuestions(list.numbers);
        state_.has_qx = true;
        queue_->show();
        placeControls();
        queueChannel_->navigate(queue_counts_url(s));
        break;
    }
    // The box only waited for the list; a refusal stays beside the
    // questions, where the leader reads it.
    show_status(false, QString());
}

void CorrectionForm::selectQuestion(const QString& number)
{
    state_.cur_th = number;
    entry_->setScoreReadOnly(number == QLatin1String(marker::objective_questions));
    // A single character is no exam number yet: only "确定" looks it up.
    if (app::trim(entry_->examNumber()).size() > 1)
        Command1_Click();
}

void CorrectionForm::Command1_Click()
{
    const QString examNumber = app::trim(entry_->examNumber());
    const QString refusal = check_lookup(examNumber, state_.has_qx);
    if (!refusal.isEmpty()) {
        services_.dialogs.message(refusal);
        return;
    }
    state_.xs_kh = examNumber;
    lookupTh_ = state_.cur_th;
    leaveQueue();
    web1_->navigate(lookup_url(app::session(), examNumber, state_.cur_th));
    display_->setZoomVisible(state_.cur_th != QLatin1String(marker::objective_questions));
}

void CorrectionForm::lookup_reply(const QString& reply)
{
    const Lookup l = parse_lookup(reply);
    // Each student's own answers or none, whatever was looked up: answers
    // kept from an earlier objective lookup would be saved under this
    // record once 选择题 is chosen again without a lookup.
    const bool objective = l.found && state_.cur_th == QLatin1String(marker::objective_questions);
    sheet_->setAnswers(objective ? l.kgt_ans : QString(), objective ? l.kgt_da : QString());
    // A written answer on display may be made a control answer; the
    // objective sheet may not.
    const bool written = l.found && lookupTh_ != QLatin1String(marker::objective_questions);
    settings_->setAnswer(written ? l.fs_id : 0, lookupTh_, state_.xs_kh);
    if (!l.found) {
        state_.fs_id = 0;
        // The score line names the student before: nobody is shown now.
        state_.fs_text.clear();
        entry_->setScoreLine(QString());
        entry_->setScore(QString());
        services_.dialogs.message(l.message);
        showBlank();
        return;
    }
    show_status(true, QStringLiteral(" 正在下载试题图片，请等待... "));
    state_.fs_id = l.fs_id;
    imageSchool_ = l.schoolId;
    state_.img_file = l.img_file;
    state_.fs_text = l.fs_text;
    web1_->navigate(image_url(app::session(), l.schoolId, l.ref));
}

// Nobody's answer on display: an earlier student's sheet would otherwise
// stay in view under a failed lookup.
void CorrectionForm::showBlank()
{
    display_->showBlank();
    display_->view().show();
    sheet_->view().hide();
    sheet_->clearItems();
    entry_->showSheetControls(false);
}

void CorrectionForm::image_reply(const QString& reply)
{
    show_status(false, statusBox().text());
    if (!reply.contains(QLatin1String(marker::image_end))) {
        services_.dialogs.message(QStringLiteral("从服务器读取图片文件出错！"));
        showBlank();
        return;
    }
    const QString path = save_st_image(reply);
    if (!path.isEmpty()) {
        if (state_.cur_th == QLatin1String(marker::objective_questions) && !queueImage_) {
            show_kg_image(path);
        } else {
            display_->show_zg_image(path);
            state_.img_path = display_->img_path();
            show_status(false, statusBox().text());
            entry_->showSheetControls(false);
            sheet_->view().hide();
            sheet_->clearItems();
        }
    }
    entry_->setScoreLine(state_.fs_text);
    if (const auto score = get_fs_text(state_.fs_text))
        entry_->setScore(*score);
}

QString CorrectionForm::save_st_image(const QString& reply)
{
    const app::SubjectCache cache = app::SubjectCache::of(services_.paths, app::session());
    const QString path = cache.path_of(state_.img_file);
    // A name from the server that is no plain file name writes nothing.
    if (path.isEmpty()) {
        services_.dialogs.message(unsafe_image_message(state_.img_file));
        return {};
    }
    const QString data = reply.left(reply.indexOf(QLatin1String(marker::image_end)));
    // The file goes first: a failed decode must not leave the last image
    // under this name.
    if (!cache.make_cache_dirs() || (QFile::exists(path) && !QFile::remove(path)) || !net::base64_decode(data, path)) {
        services_.dialogs.message(QStringLiteral("生成本地文件：") + path + QStringLiteral(" 出错！"));
        return {};
    }
    display_->setSavedPath(path);
    return path;
}

void CorrectionForm::Command2_Click()
{
    const app::Session& s = app::session();
    InFlight inFlight = InFlight::None;
    switch (correction_page(web1_->pendingUrl())) {
    case Page::GetSt:
    case Page::DownSt:
    case Page::KsBox:
        inFlight = InFlight::Lookup;
        break;
    case Page::SaveFs:
        inFlight = InFlight::Save;
        break;
    default:
        break;
    }
    const SaveCheck c
        = check_save(entry_->examNumber(), state_.fs_id, entry_->score(), state_.has_qx, inFlight, state_.sentScore);
    if (c.action == SaveCheck::Nothing)
        return;
    if (c.action == SaveCheck::Message) {
        services_.dialogs.message(c.text);
        return;
    }
    if (state_.cur_th == QLatin1String(marker::objective_questions)) {
        objective_save();
        return;
    }
    state_.sentScore = c.text;
    web1_->navigate(modi_save_url(s, modi_score_string(state_.fs_id, c.text)));
}

// The sheet of a looked-up student, then the subject's regions on it.
void CorrectionForm::show_kg_image(const QString& path)
{
    state_.img_path = path.section(u',', 0, 0);
    if (!sheet_->loadPicture(state_.img_path)) {
        services_.dialogs.message(QStringLiteral("读取文件：") + state_.img_path + QStringLiteral("出错！"));
        showBlank();  // not the sheet of the student before
        return;
    }
    show_status(false, statusBox().text());
    display_->hidePages();
    sheet_->view().show();
    entry_->showSheetControls(true);
    web1_->navigate(box_url(app::session()));
}

void CorrectionForm::read_box(const QString& reply)
{
    const BoxReply box = correction::read_box(reply);
    if (!box.hasRegions) {
        sheet_->clearItems();
        services_.dialogs.message(QStringLiteral("此科目的识别、裁剪区块没有设置！\r\r此步骤不能进行!"));
        return;
    }
    // Regions the leader dragged into place for this student are kept
    // beside the images, under the exam number as it was looked up.
    const app::SubjectCache cache = app::SubjectCache::of(services_.paths, app::session());
    const QString itemFile = cache.valid() ? item_file_path(cache.folder(), state_.xs_kh) : QString();
    sheet_->setItems(box.item_str, box.hasCKK ? std::optional(box.CKK) : std::nullopt, itemFile);
    sheet_->draw_items(true);
}

void CorrectionForm::objective_save()
{
    // No answers from the lookup and none recognised: there is nothing of
    // this student's to send.
    if (sheet_->kgt_ans().isEmpty()) {
        services_.dialogs.message(QStringLiteral("还没有此考生的选择题答案（请先识别选择题），不能保存。"));
        return;
    }
    if (correction_page(web1_->pendingUrl()) == Page::SaveKgtFs) {
        services_.dialogs.message(QStringLiteral("上一次保存选择题还没有回音，请稍候再保存。"));
        return;
    }
    savedRecognised_ = sheet_->recognised();
    web1_->navigate(kgt_save_url(app::session(), answer_string(sheet_->kgt_ans(), state_.fs_id)));
}

void CorrectionForm::objective_save_reply(const QString& reply)
{
    // A refusal comes as it is: the answers were not stored.
    const QString text = objective_save_message(reply, savedRecognised_);
    if (!text.isEmpty())
        services_.dialogs.message(text);
}

void CorrectionForm::takeNext(QueueKind kind)
{
    queueKind_ = kind;
    queueChannel_->navigate(queue_next_url(app::session(), kind == QueueKind::Arbitration));
}

void CorrectionForm::on_queue(const net::PageResult& r)
{
    if (r.replaced)
        return;  // the leader's newer choice is on its way
    // The counts asked for as the screen opens are no choice of the
    // leader's: a failure there is said beside the buttons, not in a box,
    // and a server without the queues leaves them out.
    if (r.url == queue_counts_url(app::session()) && !net::check_page_err(r.url, r.text).ok) {
        if (r.httpStatus == 404) {
            queue_->hide();
            placeControls();
        } else {
            queue_->resolveFailed(QStringLiteral("待仲裁和问题卷的数目没有读到，按 F7 或 F8 再试。"));
        }
        return;
    }
    if (!pageReadable(r)) {
        queue_->resolveFailed(QString());  // the box said why; the item stays
        return;
    }
    switch (protocol::page_of(r.url)) {
    case Page::ZgQueue: {
        const QueueReply reply = parse_queue(r.text);
        if (!reply.ok) {
            queue_->resolveFailed(QStringLiteral("服务器的回复无法识别：") + r.text.left(60));
            return;
        }
        queue_->showCounts(reply.counts);
        if (!queueKind_)
            return;  // the counts alone, or the leader left meanwhile
        if (reply.item) {
            showQueueItem(*reply.item);
        } else {
            const QueueKind kind = *queueKind_;
            leaveQueue();  // the last answer resolved leaves the view with it
            queue_->showEmpty(kind);
        }
        break;
    }
    case Page::ZgResolve: {
        const std::optional<QueueCounts> counts = parse_resolved(r.text);
        if (!counts) {
            queue_->resolveFailed(r.text);
            return;
        }
        queue_->showCounts(*counts);
        // Enter takes the next of the same queue.
        if (queueKind_)
            takeNext(*queueKind_);
        break;
    }
    default:
        break;
    }
}

void CorrectionForm::showQueueItem(const QueueItem& item)
{
    queue_->showItem(item);
    settings_->setAnswer(0, QString(), QString());  // a held answer is no control answer
    // Nothing of a student looked up before stays in reach of "保存得分"
    // while another answer is on display.
    state_.fs_id = 0;
    state_.fs_text.clear();
    entry_->setScoreLine(QString());
    entry_->setScore(QString());
    showBlank();
    display_->setZoomVisible(true);
    state_.img_file = item.img_file;
    imageSchool_ = item.schoolId;
    queueImage_ = true;
    show_status(true, QStringLiteral(" 正在下载试题图片，请等待... "));
    web1_->navigate(image_url(app::session(), item.schoolId, item.ref));
}

void CorrectionForm::leaveQueue()
{
    const bool shown = queueImage_ || queue_->item().has_value();
    queueKind_.reset();
    queueImage_ = false;
    queue_->leave();
    if (shown)
        showBlank();  // the item's answer is no longer the one being worked
}

void CorrectionForm::on_settings(const net::PageResult& r)
{
    if (r.replaced)
        return;  // a newer read is on its way
    const qint32 control = std::exchange(controlSent_, 0);
    // A refusal of a change is the leader's to read beside what was keyed,
    // not a box to close.
    const QString refusal = settings_refusal_text(r.text);
    if (!refusal.isEmpty()) {
        settings_->showRefusal(refusal);
        return;
    }
    if (r.httpStatus == 404) {
        settings_->showRefusal(QStringLiteral("服务器没有评卷设置的页面，不能在这里设置。"));
        return;
    }
    if (!pageReadable(r)) {
        settings_->showRefusal(QStringLiteral("评卷设置没有读到或没有保存，请再试。"));
        return;
    }
    const SettingsReply reply = parse_settings(r.text);
    if (!reply.ok) {
        settings_->showRefusal(QStringLiteral("服务器的回复无法识别：") + r.text.left(60));
        return;
    }
    settings_->showSettings(reply);
    // The definitive score is the student's now: the score on display would
    // otherwise be the one before, and "保存得分" would put it back.
    if (control != 0 && control == state_.fs_id && !state_.xs_kh.isEmpty())
        web1_->navigate(lookup_url(app::session(), state_.xs_kh, lookupTh_));
}

}  // namespace correction
