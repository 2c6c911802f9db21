// The fourteen device types as the device dialog and the discovery wizard
// offer them: the list index is the device's type code. GUI thread.
#pragma once

class QComboBox;

namespace DeviceTypes {

constexpr int kCount = 14;

// The picture names of the types, in type order (an image list's order).
extern const char* const kPictures[kCount];

// Appends the types, with their 16 x 16 pictures, to the box.
void fill(QComboBox* box);

// The index for a type code; 0 for a code outside the list.
inline int indexOf(int type)
{
    return type >= 0 && type < kCount ? type : 0;
}

} // namespace DeviceTypes
