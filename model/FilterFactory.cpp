/*
 * Makes the filter and sets its kind before DefineParameters runs, so the definition can read it.
 */
#include "model/FilterFactory.h"

#include "model/EmulsorFilter.h"

std::shared_ptr<Filter> CreateFilter(int kind) {
    std::shared_ptr<Filter> filter;
    if (kind == 0) {
        filter = std::make_shared<EmulsorFilter>();
    }
    if (!filter) {
        return filter;
    }
    filter->m_kind = kind;
    filter->DefineParameters();
    return filter;
}
