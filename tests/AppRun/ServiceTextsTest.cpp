// Texts from the service shown as written where they become labels: GTK
// reads an "&" in a label as the mark of a mnemonic and shows none. What GTK
// shows is read from its own widgets; the generic controls draw what their
// label text holds.

#include "AppRun.h"

#include "App/WindowSearch.h"
#include "Controls/ContentItemsListBox.h"
#include "Frames/VornMoviesContentList.h"
#include "Shell/VornMoviesApp.h"

#include "manager/ContentManager.h"
#include "support/service/ServiceStandIn.h"
#include "support/toolkit/ShownText.h"

#include <gtest/gtest.h>

#include <wx/generic/stattextg.h>

#include <set>
#include <string>

namespace {

using VornTest::AppRun;

// What every window below the window shows as text.
void collectShownTexts(wxWindow* window, std::set<std::string>& texts)
{
    for (wxWindow* child : window->GetChildren()) {
        if (!child->IsShownOnScreen())
            continue;
        if (auto* generic = dynamic_cast<wxGenericStaticText*>(child))
            texts.insert(std::string(generic->GetLabelText().utf8_str()));
        else
            texts.insert(VornTest::shownText(child->GetHandle()));
        collectShownTexts(child, texts);
    }
}

std::set<std::string> shownTexts(wxWindow* frame)
{
    std::set<std::string> texts;
    collectShownTexts(frame, texts);
    return texts;
}

TEST(ServiceTextsTest, TitlesShopsAndRecommendationsShowTheirAmpersands)
{
    AppRun run;
    VornTest::ServiceStandIn standIn;
    standIn.editAccount([&](VornTest::ServiceAccount& account) {
        account = VornTest::ServiceAccount::sample(1, standIn.rootURL());
        account.content[0].record->set("Title", std::string("Rock & Roll Tones"));
        account.shops = new Poco::JSON::Array;
        account.shops->add(VornTest::ServiceAccount::shopRecord(1, "Salt & Pepper Shop", false));
        Poco::JSON::Array::Ptr items = new Poco::JSON::Array;
        items->add(VornTest::ServiceAccount::shopItem("Fish & Chips", 301, {{"Web", "9,99 EUR"}}));
        account.shopItems = new Poco::JSON::Array;
        account.shopItems->add(VornTest::ServiceAccount::shopItemCategory(1, "New", items));
    });
    run.signInBeforehand(standIn);
    run.setService(standIn.baseURL(), standIn.tokenURL());
    ASSERT_TRUE(run.start());
    Zida::ContentManager& manager = run.app().m_contentManager;
    VornMoviesContentList* frame = run.frame();
    auto* list = findChild<ContentItemsListBox>(frame);
    ASSERT_NE(nullptr, list);
    // The shops come with the first update, the recommendations with the next.
    ASSERT_TRUE(run.runUntil([&] {
        if (VornTest::settled(manager) && manager.getRecommendedItems() == nullptr)
            manager.update(false);
        return VornTest::settled(manager) && manager.getRecommendedItems() != nullptr &&
               list->getSelectedItem() != nullptr;
    }));
    frame->UpdateRecommendationsPanel();
    ASSERT_TRUE(run.runQueuedEvents());

    const std::set<std::string> texts = shownTexts(frame);
    for (const char* written : {"Rock & Roll Tones", "Salt & Pepper Shop", "Fish & Chips"})
        EXPECT_EQ(1u, texts.count(written)) << written;
    EXPECT_TRUE(run.quit());
}

} // namespace
