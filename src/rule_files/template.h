// The fixed text of RULES.INI around the generated object sections.
#pragma once

#include <cstddef>

constexpr size_t TemplateHeadLines = 330;
constexpr size_t TemplateTailLines = 707;
extern const char* const TemplateHead[TemplateHeadLines];
extern const char* const TemplateTail[TemplateTailLines];
