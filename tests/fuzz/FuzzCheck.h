#pragma once
// Disagreement with the reference model is a finding: print both sides and abort, so that
// libFuzzer keeps the input and the corpus replay fails.

#include <cstdio>
#include <cstdlib>
#include <string>

namespace tovel::fuzz {

[[noreturn]] inline void Disagree(const std::string& what)
{
    std::fprintf(stderr, "\nDISAGREEMENT WITH THE REFERENCE MODEL: %s\n", what.c_str());
    std::abort();
}

} // namespace tovel::fuzz
