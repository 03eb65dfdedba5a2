#pragma once

#include <gtest/gtest.h>

#include <string>

namespace VornTest {

// Names a parameterised case after its "description": blanks become
// underscores, so the runner shows readable names.
struct DescriptionName {
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const
    {
        std::string name = info.param.description;
        for (char& c : name) {
            if (c == ' ')
                c = '_';
        }
        return name;
    }
};

} // namespace VornTest
