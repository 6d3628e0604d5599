// Placeholder so that the tree links; replaced by the real implementation.
#include "output/template.h"
const char* const TemplateHead[TemplateHeadLines] = {};
const char* const TemplateTail[TemplateTailLines] = {};
