#pragma once

#include <Poco/Dynamic/Var.h>
#include <Poco/Timestamp.h>

#include <mutex>
#include <string>
#include <vector>

namespace Zida {

class ContentManager;

// Sync key of the news list's last refresh.
extern const std::string SYNC_BLOG_POST;

// One news post of the service.
class BlogPost {
public:
    BlogPost(const std::string& title, const std::string& internalURL, const std::string& webURL,
        const Poco::Timestamp& publishDate, bool isNew);

    // One post of the service's answer; new when published after lastSync.
    // Throws Poco::InvalidAccessException for an element that is no object
    // and the JSON library's errors for a missing or unreadable member.
    static BlogPost fromJSON(const Poco::Dynamic::Var& value, const Poco::Timestamp& lastSync);

    void markAsRead() { isNew = false; }

    std::string title;
    std::string internalURL;
    std::string webURL;
    Poco::Timestamp publishDate;
    // Published after the previous successful refresh.
    bool isNew;
};

// The service's news posts in its order. Refreshed on the manager's task
// thread and read on the main thread: readers take a copy (posts()), which
// never shows a list half rebuilt.
class BlogPostList {
public:
    // Without stored credentials nothing happens. Otherwise the list is
    // emptied and refilled from the service; a failure leaves the posts
    // taken so far and does not move the refresh time.
    void update(ContentManager* manager);

    void clear();

    std::size_t newCount() const;
    void markAsRead();
    std::vector<BlogPost> posts() const;

private:
    mutable std::mutex _lock;
    std::vector<BlogPost> _posts;
};

} // namespace Zida
