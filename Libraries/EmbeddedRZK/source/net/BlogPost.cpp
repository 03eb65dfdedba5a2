/*
 * Fetches the service's news posts into a mutex-guarded list and marks those published since the
 * last refresh. BlogPostList::update reads the stored refresh time, requests the posts, converts
 * each through BlogPost::fromJSON and finally stores a new refresh time. The other list methods
 * work on the posts in memory alone.
 */
#include "net/BlogPost.h"

#include "manager/ContentManager.h"
#include "net/ContentHelperSOAP.h"
#include "net/SOAPRequest.h"

#include <Poco/Exception.h>
#include <Poco/JSON/Array.h>
#include <Poco/JSON/Object.h>

#include <algorithm>
#include <memory>

namespace Zida {

const std::string SYNC_BLOG_POST = "BlogPost";

namespace {

constexpr int POSTS_REQUESTED = 10;

Poco::JSON::Object::Ptr postObject(const Poco::Dynamic::Var& value)
{
    if (value.type() != typeid(Poco::JSON::Object::Ptr))
        throw Poco::InvalidAccessException("News post is not an object");
    return value.extract<Poco::JSON::Object::Ptr>();
}

// A date-time text is taken as UTC whatever zone it names; a number is
// microseconds since the epoch.
Poco::Timestamp publishDateOf(const Poco::JSON::Object& post)
{
    return post.get("publishDate").convert<Poco::Timestamp>();
}

} // namespace

BlogPost BlogPost::fromJSON(const Poco::Dynamic::Var& value, const Poco::Timestamp& lastSync)
{
    const Poco::JSON::Object::Ptr post = postObject(value);
    const Poco::Timestamp published = publishDateOf(*post);
    // The comparison is strict: a post published exactly at lastSync is not new.
    return BlogPost(post->get("title").convert<std::string>(), post->get("internalURL").convert<std::string>(),
        post->get("webURL").convert<std::string>(), published, published > lastSync);
}

BlogPost::BlogPost(const std::string& title, const std::string& internalURL, const std::string& webURL,
    const Poco::Timestamp& publishDate, bool isNew)
    : title(title)
    , internalURL(internalURL)
    , webURL(webURL)
    , publishDate(publishDate)
    , isNew(isNew)
{
}

void BlogPostList::update(ContentManager* manager)
{
    if (!manager->hasUserCredentials())
        return;
    {
        // The lock covers only the clearing, so readers are not blocked while the service is
        // asked.
        std::lock_guard<std::mutex> lock(_lock);
        _posts.clear();
    }
    std::unique_ptr<ContentHelperSOAP> client(manager->createContentHelper(ContentManager::LoginRequired));
    if (!client)
        return;
    int version = 0;
    Poco::Timestamp lastSync(0);
    manager->getSyncTime(SYNC_BLOG_POST, version, lastSync);

    // The request starts from the epoch, not from lastSync, which serves only to mark posts as
    // new.
    std::unique_ptr<SOAPRequest> request(client->GetBlogArticles(0, Poco::Timestamp(0), POSTS_REQUESTED));
    Poco::JSON::Array::Ptr result;
    // A result of the wrong type leaves the pointer null and so ends in the same exception as a
    // missing one.
    try {
        result = request->getResultArray();
    } catch (const Poco::BadCastException&) {
    }
    if (!result)
        throw Poco::NullPointerException("News posts missing from the answer");
    for (std::size_t i = 0; i < result->size(); ++i) {
        const BlogPost entry = BlogPost::fromJSON(result->get(i), lastSync);
        std::lock_guard<std::mutex> lock(_lock);
        _posts.push_back(entry);
    }
    // Skipped when anything above throws, so posts that were new stay new at the next refresh.
    manager->updateSyncTime(SYNC_BLOG_POST, version, Poco::Timestamp());
}

void BlogPostList::clear()
{
    std::lock_guard<std::mutex> lock(_lock);
    _posts.clear();
}

std::size_t BlogPostList::newCount() const
{
    std::lock_guard<std::mutex> lock(_lock);
    return static_cast<std::size_t>(
        std::count_if(_posts.begin(), _posts.end(), [](const BlogPost& post) { return post.isNew; }));
}

void BlogPostList::markAsRead()
{
    std::lock_guard<std::mutex> lock(_lock);
    // Changes only the copies in memory; the next update sets the flags afresh from the
    // publication dates.
    for (auto& post : _posts)
        post.markAsRead();
}

std::vector<BlogPost> BlogPostList::posts() const
{
    std::lock_guard<std::mutex> lock(_lock);
    return _posts;
}

} // namespace Zida
