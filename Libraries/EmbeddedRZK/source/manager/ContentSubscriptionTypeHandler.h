/*
 * Lets Poco Data bind and read a whole ContentSubscription as one value, as ContentUpdateTask does
 * when it passes a vector of them to use(). bind, prepare and extract each walk the same ten
 * columns, raising pos by one per column, so a column added, dropped or moved in one must change
 * in the others, in size() and in the INSERT's placeholders. Dates leave through seconds() and
 * come back through extractDate(), which drops fractions of a second.
 */
#pragma once

#include "manager/ContentSubscription.h"

#include <Poco/Data/TypeHandler.h>

namespace Poco {
namespace Data {

// A subscription as one row of table Subscriptions, in the table's column
// order: dates as whole seconds since the epoch, the active flag as 0 or 1.
// A NULL column takes the value of the default record.
template <>
class TypeHandler<Zida::ContentSubscription> : public AbstractTypeHandler {
public:
    // Poco adds this to the position to find where the next bound or extracted value begins, so it
    // must equal the number of pos++ steps in each method below.
    static std::size_t size() { return 10; }

    static void bind(std::size_t pos, const Zida::ContentSubscription& s, AbstractBinder::Ptr binder,
                     AbstractBinder::Direction dir)
    {
        TypeHandler<Poco::UInt32>::bind(pos++, s.id, binder, dir);
        TypeHandler<std::string>::bind(pos++, s.title, binder, dir);
        TypeHandler<std::string>::bind(pos++, s.description, binder, dir);
        // The column holds whole seconds: 1700000000999999 microseconds are bound as 1700000000.
        TypeHandler<Poco::Int64>::bind(pos++, seconds(s.nextBillingDate), binder, dir);
        TypeHandler<double>::bind(pos++, s.chargeForNextBillingDate, binder, dir);
        TypeHandler<std::string>::bind(pos++, s.currency, binder, dir);
        TypeHandler<Poco::Int64>::bind(pos++, seconds(s.nextRenewalDue), binder, dir);
        TypeHandler<Poco::Int64>::bind(pos++, seconds(s.cancelationDate), binder, dir);
        TypeHandler<std::string>::bind(pos++, s.status, binder, dir);
        TypeHandler<Poco::Int32>::bind(pos++, s.active ? 1 : 0, binder, dir);
    }

    // Uses the same types and conversions as bind, so that what is prepared for a position fits
    // what is later bound there.
    static void prepare(std::size_t pos, const Zida::ContentSubscription& s, AbstractPreparator::Ptr preparator)
    {
        TypeHandler<Poco::UInt32>::prepare(pos++, s.id, preparator);
        TypeHandler<std::string>::prepare(pos++, s.title, preparator);
        TypeHandler<std::string>::prepare(pos++, s.description, preparator);
        TypeHandler<Poco::Int64>::prepare(pos++, seconds(s.nextBillingDate), preparator);
        TypeHandler<double>::prepare(pos++, s.chargeForNextBillingDate, preparator);
        TypeHandler<std::string>::prepare(pos++, s.currency, preparator);
        TypeHandler<Poco::Int64>::prepare(pos++, seconds(s.nextRenewalDue), preparator);
        TypeHandler<Poco::Int64>::prepare(pos++, seconds(s.cancelationDate), preparator);
        TypeHandler<std::string>::prepare(pos++, s.status, preparator);
        TypeHandler<Poco::Int32>::prepare(pos++, s.active ? 1 : 0, preparator);
    }

    // Reads the columns in the order bind wrote them; each one falls back on the same member of
    // defaults when it is NULL.
    static void extract(std::size_t pos, Zida::ContentSubscription& s, const Zida::ContentSubscription& defaults,
                        AbstractExtractor::Ptr extractor)
    {
        TypeHandler<Poco::UInt32>::extract(pos++, s.id, defaults.id, extractor);
        TypeHandler<std::string>::extract(pos++, s.title, defaults.title, extractor);
        TypeHandler<std::string>::extract(pos++, s.description, defaults.description, extractor);
        extractDate(pos++, s.nextBillingDate, defaults.nextBillingDate, extractor);
        TypeHandler<double>::extract(pos++, s.chargeForNextBillingDate, defaults.chargeForNextBillingDate, extractor);
        TypeHandler<std::string>::extract(pos++, s.currency, defaults.currency, extractor);
        extractDate(pos++, s.nextRenewalDue, defaults.nextRenewalDue, extractor);
        extractDate(pos++, s.cancelationDate, defaults.cancelationDate, extractor);
        TypeHandler<std::string>::extract(pos++, s.status, defaults.status, extractor);
        // Read through an integer because the column stores one: any value other than 0 counts as
        // active, and NULL gives the flag of defaults.
        Poco::Int32 active = 0;
        TypeHandler<Poco::Int32>::extract(pos++, active, defaults.active ? 1 : 0, extractor);
        s.active = active != 0;
    }

private:
    TypeHandler(const TypeHandler&);
    TypeHandler& operator=(const TypeHandler&);

    // Integer division cuts towards zero: 1999999 microseconds give 1, and -1999999 give -1.
    static Poco::Int64 seconds(const Poco::Timestamp& time) { return time.epochMicroseconds() / 1000000; }

    static void extractDate(std::size_t pos, Poco::Timestamp& time, const Poco::Timestamp& fallback,
                            AbstractExtractor::Ptr extractor)
    {
        // The fallback is turned into seconds too, so that both cases share the conversion below;
        // a default of 5700000 microseconds comes back as 5000000.
        Poco::Int64 value = 0;
        TypeHandler<Poco::Int64>::extract(pos, value, seconds(fallback), extractor);
        // Timestamp counts microseconds and resolution() is 1000000, which undoes the division in
        // seconds().
        time = Poco::Timestamp(value * Poco::Timestamp::resolution());
    }
};

} // namespace Data
} // namespace Poco
