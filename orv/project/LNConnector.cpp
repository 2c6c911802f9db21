/*
 * Keeps a map line's two end elements and its look, and caches end points that firstEndPoint and
 * secondEndPoint refresh from the elements' current positions; saveXml writes only the ends' ids.
 */
#include "project/LNConnector.h"

#include "model/LNElement.h"

#include <string>

LNConnector::LNConnector(LNElement* first, LNElement* second)
    : first_(first), second_(second), firstPoint_(centreOf(first)), secondPoint_(centreOf(second))
{
}

LNConnector::Point LNConnector::centreOf(const LNElement* element)
{
    // Half of 32 on each axis, so an element at (100, 40) gives (116, 56); a null end gives (0,
    // 0).
    return element ? Point{element->xpos() + 16, element->ypos() + 16} : Point{};
}

void LNConnector::setSelected(bool value)
{
    selected_ = value;
    color_ = value ? kBlue : kRed;
    penWidth_ = value ? 3 : 1;
}

LNConnector::Point LNConnector::firstEndPoint()
{
    firstPoint_ = centreOf(first_);
    return firstPoint_;
}

LNConnector::Point LNConnector::secondEndPoint()
{
    secondPoint_ = centreOf(second_);
    return secondPoint_;
}

LCXmlElement LNConnector::saveXml(LCXmlElement parent) const
{
    LCXmlElement e = parent.appendChild("Connector");
    // A null end is written as id 0.
    e.setAttribute("devId1", std::to_string(first_ ? first_->id() : 0));
    e.setAttribute("devId2", std::to_string(second_ ? second_->id() : 0));
    return e;
}
