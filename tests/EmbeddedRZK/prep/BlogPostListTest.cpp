#include "PrepFixture.h"

#include "net/BlogPost.h"

#include <Poco/DateTimeFormat.h>
#include <Poco/DateTimeFormatter.h>
#include <Poco/JSON/Object.h>

namespace {

Poco::JSON::Object::Ptr post(const std::string& title, const Poco::Timestamp& published)
{
    Poco::JSON::Object::Ptr object = new Poco::JSON::Object;
    object->set("title", title);
    // The date is written in whole seconds. Tests that compare times exactly therefore use
    // longAgo, which has no fraction to lose.
    object->set("publishDate", Poco::DateTimeFormatter::format(published, "%Y-%m-%dT%H:%M:%S%z"));
    object->set("internalURL", "app://news/" + title);
    object->set("webURL", "https://example.com/news/" + title);
    return object;
}

class NewsPosts : public PrepTest::Library {
protected:
    void setNews(const std::vector<Poco::JSON::Object::Ptr>& posts)
    {
        standIn.editAccount([&](VornTest::ServiceAccount& account) {
            account.news = new Poco::JSON::Array;
            for (const auto& p : posts)
                account.news->add(p);
        });
    }

    // Gives the titles in list order with a star behind each new one, so one comparison covers
    // order, content and newness.
    std::vector<std::string> titles() const
    {
        std::vector<std::string> result;
        for (const auto& p : list.posts())
            result.push_back(p.title + (p.isNew ? "*" : ""));
        return result;
    }

    VornTest::ServiceStandIn standIn;
    Zida::BlogPostList list;
    const Poco::Timestamp longAgo = Poco::Timestamp::fromEpochTime(1600000000);
};

TEST_F(NewsPosts, withoutCredentialsNothingIsAskedAndTheListStays)
{
    signInTo(standIn);
    setNews({post("first", longAgo)});
    list.update(&manager);
    signOut();
    // Cleared after signing out, so that only requests made by the second update could show up in
    // the log.
    standIn.clearLog();

    list.update(&manager);
    EXPECT_TRUE(standIn.requests().empty());
    EXPECT_EQ(list.posts().size(), 1u);
}

TEST_F(NewsPosts, postsNewerThanThePreviousRefreshAreNew)
{
    signInTo(standIn);
    setNews({post("a", longAgo), post("b", longAgo)});
    list.update(&manager);
    // Both posts are years old and still new, because no refresh came before this one.
    EXPECT_EQ(titles(), (std::vector<std::string>{"a*", "b*"}));
    EXPECT_EQ(list.newCount(), 2u);
    EXPECT_EQ(standIn.lastRequest().method, "POST");

    // One hour ahead, because the first update has just stored a time close to now and the post
    // must lie clearly after it.
    const Poco::Timestamp future = Poco::Timestamp() + Poco::Timespan(3600, 0).totalMicroseconds();
    setNews({post("c", future), post("a", longAgo)});
    list.update(&manager);
    EXPECT_EQ(titles(), (std::vector<std::string>{"c*", "a"}));
    EXPECT_EQ(list.newCount(), 1u);

    list.markAsRead();
    EXPECT_EQ(list.newCount(), 0u);
}

TEST_F(NewsPosts, aPostPublishedAtTheRefreshTimeIsNotNew)
{
    signInTo(standIn);
    manager.updateSyncTime(Zida::SYNC_BLOG_POST, 0, longAgo);
    // The second post is 1,000,000 microseconds, or one second, later: the smallest step the date
    // format can carry. The equal time must not count as new.
    setNews({post("same", longAgo), post("later", longAgo + 1000000)});
    list.update(&manager);
    EXPECT_EQ(titles(), (std::vector<std::string>{"same", "later*"}));
}

TEST_F(NewsPosts, anEmptyAnswerEmptiesTheListAndStoresTheTime)
{
    signInTo(standIn);
    setNews({post("old", longAgo)});
    list.update(&manager);
    setNews({});
    list.update(&manager);
    EXPECT_TRUE(list.posts().empty());
    EXPECT_EQ(list.newCount(), 0u);

    int version = -1;
    Poco::Timestamp lastSync(0);
    manager.getSyncTime(Zida::SYNC_BLOG_POST, version, lastSync);
    // lastSync started at 0, so a value above longAgo shows that the refresh stored its time
    // although no post arrived.
    EXPECT_GT(lastSync, longAgo);
}

TEST_F(NewsPosts, aPostWithoutAKeyFailsAndKeepsThePreviousRefreshTime)
{
    signInTo(standIn);
    manager.updateSyncTime(Zida::SYNC_BLOG_POST, 3, longAgo);
    Poco::JSON::Object::Ptr broken = post("broken", longAgo);
    broken->remove("webURL");
    // The complete post comes first, so it is already in the list when the broken one makes update
    // throw. The stored time and version must still be the old ones, which lets the next refresh
    // see the same posts as new.
    setNews({post("fine", longAgo + 1000000), broken});

    EXPECT_THROW(list.update(&manager), Poco::Exception);
    EXPECT_EQ(titles(), (std::vector<std::string>{"fine*"}));
    int version = 0;
    Poco::Timestamp lastSync(0);
    manager.getSyncTime(Zida::SYNC_BLOG_POST, version, lastSync);
    EXPECT_EQ(lastSync, longAgo);
    EXPECT_EQ(version, 3);
}

TEST_F(NewsPosts, anAnswerThatIsNoListFails)
{
    signInTo(standIn);
    // The status is 200, so the failure has to come from the answer being an object instead of an
    // array.
    standIn.failOperation("blog_articles", VornTest::standInReply(200, R"({"not":"a list"})"));
    EXPECT_THROW(list.update(&manager), Poco::Exception);
}

} // namespace
