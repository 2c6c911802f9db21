// One line of the network map between two elements (devices or map nodes),
// with its look. Owned by the LNConnectorList it is on; its ends belong to
// the model. GUI thread only.
#pragma once

#include "common/LCXmlElement.h"

class LNElement;

class LNConnector
{
public:
    // Colours as the map paints them (0x00BBGGRR).
    static constexpr int kRed = 255;
    static constexpr int kBlue = 16711680;

    struct Point
    {
        int x = 0;
        int y = 0;
        bool operator==(const Point&) const = default;
    };

    // Both end points from the elements' positions now; red, pen width 1,
    // neither selected nor marked.
    LNConnector(LNElement* first, LNElement* second);
    LNConnector(const LNConnector&) = delete;
    LNConnector& operator=(const LNConnector&) = delete;

    LNElement* first() const { return first_; }
    LNElement* second() const { return second_; }

    int color() const { return color_; }
    int penWidth() const { return penWidth_; }
    // The map's hover look sets 2.
    void setPenWidth(int width) { penWidth_ = width; }
    bool selected() const { return selected_; }
    // Selected: blue, width 3; otherwise red, width 1.
    void setSelected(bool value);
    // Set by the map on connectors it is about to take off the list.
    bool marked() const { return marked_; }
    void setMarked(bool value) { marked_ = value; }

    // The end points as last computed (hit tests use these): the centre of
    // each element's 32 x 32 icon.
    Point firstPoint() const { return firstPoint_; }
    Point secondPoint() const { return secondPoint_; }
    // Recomputed from the elements' current positions.
    Point firstEndPoint();
    Point secondEndPoint();

    // Appends "Connector" with "devId1" and "devId2" (the ends' ids) to the
    // parent and returns it.
    LCXmlElement saveXml(LCXmlElement parent) const;

private:
    static Point centreOf(const LNElement* element);

    LNElement* first_;
    LNElement* second_;
    int color_ = kRed;
    int penWidth_ = 1;
    bool selected_ = false;
    bool marked_ = false;
    Point firstPoint_;
    Point secondPoint_;
};
