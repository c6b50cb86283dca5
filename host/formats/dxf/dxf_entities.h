// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>

#include <optional>

#include "formats/dxf/dxf_model.h"
#include "formats/dxf/dxf_pairs.h"
#include "formats/dxf/dxf_space.h"

// One entity of a DXF file read from its group-code pairs into the drawing's model.

namespace orvanta::dxf {

// One entity's pairs, from its type's pair up to the next entity.
struct EntityPairs {
    QByteArrayView type;
    const Pair* begin;
    const Pair* end;
    // An embedded object's pairs (from its group 101) run from end to here; null where there is
    // none.
    const Pair* embeddedEnd = nullptr;
};

// Names that thousands of entities repeat (layers, linetypes) kept once.
class Names {
public:
    const QString& operator()(QByteArrayView value);

private:
    QHash<QByteArray, QString> names_;
};

// What kind of attribute definition an entity read is: in a block a constant one prints its
// value and an ordinary one nothing; in model or paper space either prints its tag.
enum class AttributeDefinition { None, Constant, Ordinary };

struct EntityRead {
    std::optional<Entity> entity;
    AttributeDefinition definition = AttributeDefinition::None;
    // A multiline's style by name, upper case: its elements, the entity and those in more, take
    // their colours and linetypes from it in order.
    QString multilineStyle;
    QString tag;  // an attribute definition's
    bool paperSpace = false;
    double startWidth = 0;  // a POLYLINE's widths, for the vertices that follow it
    double endWidth = 0;
    // The tilted plane the entity is drawn in, in the drawing's space, where it is tilted.
    std::optional<Space3> plane;
    // Further entities the one read stands for (a multileader's leaders and text), with its
    // look.
    QList<Entity> more;
    // A LEADER's dimension style, and what its own overrides set of it (0: nothing).
    QString dimensionStyle;
    double arrowOverride = 0;
    double scaleOverride = 0;
};

// Reads one entity. Nothing comes of an invisible attribute or entity, or one whose
// coordinates are not finite numbers or lie beyond any sheet; one of a kind the host does not
// draw is kept as LeftOut, so that the sheets it stands on say so.
EntityRead readEntity(const EntityPairs& pairs, Names& names);

// Adds a VERTEX to the 2D polyline it follows, with the polyline's widths unless it has its own.
void addVertex(Polyline& polyline, const EntityPairs& pairs, double startWidth, double endWidth);

// A mesh drawn as its edges: a POLYLINE of a polygon mesh (M by N vertices) or a polyface mesh
// (its vertices, then its faces by vertex number), gathered from its VERTEXes.
class MeshEdges {
public:
    // From the POLYLINE's flags (70) and counts (71, 72); nothing for one that is no mesh.
    static std::optional<MeshEdges> of(const EntityPairs& polyline);
    void addVertex(const EntityPairs& vertex);
    // The edges, a line each; a polyface's invisible edges left out.
    QList<Line> edges() const;

private:
    struct Vertex {
        QPointF at;
        int flags = 0;
        int corners[4] = {};  // a face's vertex numbers, from 1; negative before a hidden edge
    };
    int flags_ = 0;
    int m_ = 0;
    int n_ = 0;
    QList<Vertex> vertices_;
};

}  // namespace orvanta::dxf
