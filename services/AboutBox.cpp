#include "services/AboutBox.h"

#include "system/ProductInfo.h"

QString AboutBox::ProductVersionString() {
    return ProductVersionText();
}
