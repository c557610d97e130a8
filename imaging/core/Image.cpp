#include "imaging/core/Image.h"

#include "imaging/core/SingleChannelImage.h"

// Instantiated once here so that every member compiles for each sample type in use.
template class Image<unsigned char>;
template class Image<unsigned short>;
template class Image<float>;
template class SingleChannelImage<unsigned char>;
template class SingleChannelImage<unsigned short>;
template class SingleChannelImage<float>;
