#pragma once
#include "app/subject_cache.h"
#include "marking/answer_list_model.h"
#include "marking/marking_state.h"

#include <QString>

namespace app {
struct Services;
}
namespace net {
class PageChannel;
}
namespace ui {
class ImagePageView;
}

namespace marking {

// The data the rooms of the marking screen share: the services, the
// screen's state, the two answer lists, the cache folder, the request
// channels and the image view. The form owns it; every room that needs it
// holds a reference. It carries data only: a room asks for another room's
// work by a signal, which the form connects.
struct MarkingContext {
    MarkingContext(app::Services& services_, MarkingState& state_) : services(services_), state(state_) {}
    app::Services& services;
    MarkingState& state;
    AnswerListModel buffer {ListKind::Buffer};
    AnswerListModel worked {ListKind::Worked};
    app::SubjectCache cache;
    net::PageChannel* web1 = nullptr;   // requests
    net::PageChannel* web3 = nullptr;   // image downloads and the automatic save
    ui::ImagePageView* view = nullptr;  // the answer images (WebBrowser2)
};

}  // namespace marking
