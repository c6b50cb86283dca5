// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QRectF>
#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <optional>

#include "formats/dxf/dxf_looks.h"
#include "formats/dxf/dxf_model.h"
#include "render/affine.h"

// Walking a DXF drawing's entities as they print: through inserted blocks, with what each
// inherits, where each is placed, and within what one sheet may draw.

namespace orvanta {

inline constexpr double kDefaultLineweightMm = 0.25;

// How deep blocks may nest, and how much one sheet may draw (an entity counting one, a long path
// more), blocks repeated and viewports included: a block that inserts itself, or arrays of
// arrays, end there.
inline constexpr int kMaxBlockDepth = 16;
inline constexpr qint64 kMaxDrawnEntities = 2000000;

// Whether an entity on this layer prints: not on a layer that is off, frozen, not for plotting,
// or named Defpoints.
bool layerPrints(const dxf::Model& model, const QString& layer);

// The smallest rectangle holding both, however thin either is: QRectF's own union takes a
// rectangle without area for no rectangle at all.
QRectF joined(const QRectF& a, const QRectF& b);

// The rectangle holding a hatch's loops.
QRectF boundsOfLoops(const QList<dxf::Polyline>& loops);

// Where an entity lies in its own units, generously: enough to cull what a view cannot show and
// to size a sheet by what prints. Rays reach everywhere, and entities left out are nowhere:
// neither has bounds.
std::optional<QRectF> boundsOf(const dxf::Entity& entity);

// The placement of one copy of an insert's block: moved to the insertion point, turned, moved to
// its column and row, scaled, its base point first.
Affine copyPlacement(const dxf::Insert& insert, const dxf::Block& block, int column, int row);
// The same in the drawing's space: the block's base point and its heights scaled too.
dxf::Space3 copySpace(const dxf::Insert& insert, const dxf::Block& block, int column, int row);

// What drawing an entity costs against a sheet's budget: one, and one more for every eight
// points of its path, so that a block of long splines repeated in arrays ends where a block of
// lines would, and a sheet draws at most sixteen million points.
qint64 costOf(const dxf::Entity& entity);

// How an entity prints, resolved from itself, its layer, and the insert it is in.
struct Look {
    QString layer;  // for layer 0 inside a block: the insert's
    Rgb colour;
    QString linetype;  // upper case; empty or CONTINUOUS: a solid line
    double weightMm = kDefaultLineweightMm;
};

// Walks the entities that print, through inserted blocks, with what each inherits: the layer
// of entities on layer 0, the colour, linetype and line weight of those by block, and where it
// is placed.
class Walk {
public:
    // Layers named in hiddenLayers, when given, do not print either; the set must outlive the
    // walk.
    Walk(const dxf::Model& model, qint64& budget, const QSet<QString>* hiddenLayers = nullptr)
        : model_(model), budget_(budget), hidden_(hiddenLayers)
    {}

    template <typename Visit>
    void entities(const QList<dxf::Entity>& list, const Look& outer, const Affine& placement,
                  Visit&& visit)
    {
        entitiesIn(list, outer, placement, nullptr, visit);
    }

private:
    // A block placed in a tilted plane is followed in the drawing's space (space, from the
    // block's own to the drawing's), so that what it holds above or below its plane, and in
    // planes of its own, lands where it would be seen from above.
    template <typename Visit>
    void entitiesIn(const QList<dxf::Entity>& list, const Look& outer, const Affine& placement,
                    const dxf::Space3* space, Visit&& visit)
    {
        for (const dxf::Entity& entity : list) {
            budget_ -= costOf(entity);
            if (budget_ < 0) {
                return;
            }
            std::optional<Look> look = lookOf(entity, outer);
            if (!look) {
                continue;
            }
            // An entity drawn in a tilted plane lands on the drawing's as that plane is seen.
            const Affine placed = space != nullptr    ? spaceOf(entity).then(*space).seenFromAbove()
                                  : entity.plane >= 0 ? model_.planes[entity.plane].then(placement)
                                                      : placement;
            const auto* insert = std::get_if<dxf::Insert>(&entity.geometry);
            if (insert == nullptr) {
                visit(entity, *look, placed);
                continue;
            }
            const auto block = model_.blocks.find(insert->block);
            if (block == model_.blocks.end() || blocks_.size() >= kMaxBlockDepth ||
                blocks_.contains(insert->block)) {
                continue;
            }
            blocks_.append(insert->block);
            const Affine mirror = entity.mirrored ? Affine{-1, 0, 0, 1, 0, 0} : Affine{};
            for (int row = 0; row < std::min(insert->rows, 10000) && budget_ > 0; ++row) {
                for (int column = 0; column < std::min(insert->columns, 10000) && budget_ > 0;
                     ++column) {
                    if (space != nullptr || entity.plane >= 0) {
                        const dxf::Space3 inner =
                            copySpace(*insert, *block, column, row)
                                .then(spaceOf(entity))
                                .then(space != nullptr ? *space : dxf::Space3{});
                        entitiesIn(block->entities, *look, inner.seenFromAbove(), &inner, visit);
                        continue;
                    }
                    entitiesIn(
                        block->entities, *look,
                        copyPlacement(*insert, *block, column, row).then(mirror).then(placed),
                        nullptr, visit);
                }
            }
            blocks_.removeLast();
        }
    }

    // Where an entity's own coordinates stand in its block's space: its tilted plane, or the
    // plane facing up (or down, mirrored) at its height.
    dxf::Space3 spaceOf(const dxf::Entity& entity) const;

    // How the entity prints inside what it inherits; nothing when it does not print.
    std::optional<Look> lookOf(const dxf::Entity& entity, const Look& outer) const;

    const dxf::Model& model_;
    qint64& budget_;
    const QSet<QString>* hidden_;
    QStringList blocks_;  // being walked, to stop a block inside itself
};

}  // namespace orvanta
