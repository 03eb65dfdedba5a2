#pragma once

#include "item/Bookmark.h"

#include <Poco/Data/TypeHandler.h>

namespace Poco {
namespace Data {

// A bookmark in the catalogue: position, chapter and data in three
// consecutive columns. The title is not stored in this form; extraction
// leaves the target's title alone and keeps the default's value for every
// NULL column.
template <>
class TypeHandler<Zida::Bookmark> : public AbstractTypeHandler {
public:
    static std::size_t size() { return 3; }

    static void bind(std::size_t pos, const Zida::Bookmark& bookmark, AbstractBinder::Ptr binder, AbstractBinder::Direction dir)
    {
        TypeHandler<int>::bind(pos++, bookmark.position, binder, dir);
        TypeHandler<int>::bind(pos++, bookmark.chapter, binder, dir);
        TypeHandler<BLOB>::bind(pos++, bookmark.data, binder, dir);
    }

    static void prepare(std::size_t pos, const Zida::Bookmark& bookmark, AbstractPreparator::Ptr preparator)
    {
        TypeHandler<int>::prepare(pos++, bookmark.position, preparator);
        TypeHandler<int>::prepare(pos++, bookmark.chapter, preparator);
        TypeHandler<BLOB>::prepare(pos++, bookmark.data, preparator);
    }

    static void extract(std::size_t pos, Zida::Bookmark& bookmark, const Zida::Bookmark& defaults, AbstractExtractor::Ptr extractor)
    {
        TypeHandler<int>::extract(pos++, bookmark.position, defaults.position, extractor);
        TypeHandler<int>::extract(pos++, bookmark.chapter, defaults.chapter, extractor);
        TypeHandler<BLOB>::extract(pos++, bookmark.data, defaults.data, extractor);
    }

private:
    TypeHandler(const TypeHandler&);
    TypeHandler& operator=(const TypeHandler&);
};

} // namespace Data
} // namespace Poco
