// What the project document asks of the network map (the map presenter
// implements it): emptying model and map, and the map's list of lines.
// GUI thread only.
#pragma once

class LNConnectorList;

class QplProjectMapView
{
public:
    virtual ~QplProjectMapView() = default;

    // Deletes every connector, replaces the facade's tree (and every element
    // in it) by a new one holding only the four root groups, and shows the
    // network root with nothing selected.
    virtual void reset() = 0;
    // The map's lines; the document appends what it loads and saves them in
    // list order.
    virtual LNConnectorList& connectors() = 0;
};
