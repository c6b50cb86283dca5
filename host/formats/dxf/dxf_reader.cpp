// SPDX-License-Identifier: Apache-2.0
#include "dxf_reader.h"

#include <algorithm>

#include "formats/dxf/dxf_entities.h"
#include "formats/dxf/dxf_pairs.h"

namespace orvanta::dxf {
namespace {

QString damaged(const Damage& damage)
{
    return QStringLiteral("the DXF file is damaged near line %1: %2")
        .arg(damage.line)
        .arg(damage.what);
}

// A point given as x and y pairs (codes c and c + 10), one pair at a time.
void setCorner(std::optional<QPointF>& corner, int code, int xCode, QByteArrayView value)
{
    const double n = numberOf(value).value_or(0);
    const QPointF was = corner.value_or(QPointF());
    corner = code == xCode ? QPointF(n, was.y()) : QPointF(was.x(), n);
}

std::optional<QRectF> rectangle(const std::optional<QPointF>& min,
                                const std::optional<QPointF>& max)
{
    if (min && max && max->x() > min->x() && max->y() > min->y()) {
        return QRectF(*min, *max);
    }
    return std::nullopt;
}

// A LAYOUT object: its page setup (the plot settings subclass) and the layout itself.
struct LayoutObject {
    Layout layout;
    QString blockRecord;
    double paperUnits = 1;  // 72: 0 inches, 1 millimetres
    double scaleNumerator = 1, scaleDenominator = 1;
    std::optional<QPointF> limMin, limMax;
};

LayoutObject readLayout(const EntityPairs& pairs)
{
    LayoutObject object;
    bool layoutPart = false;
    // The paper's unprintable margins as it is fed: left, bottom, right, top.
    double margins[4] = {};
    for (const Pair* p = pairs.begin; p != pairs.end; ++p) {
        if (p->code == 100) {
            layoutPart = p->value.trimmed() == "AcDbLayout";
            continue;
        }
        const double n = numberOf(p->value).value_or(0);
        if (layoutPart) {
            switch (p->code) {
                case 1:
                    object.layout.name = textOf(p->value);
                    break;
                case 71:
                    object.layout.tabOrder = static_cast<int>(n);
                    break;
                case 10:
                case 20:
                    setCorner(object.limMin, p->code, 10, p->value);
                    break;
                case 11:
                case 21:
                    setCorner(object.limMax, p->code, 11, p->value);
                    break;
                case 330:  // this layout's paper-space block record
                case 340:
                    object.blockRecord = textOf(p->value.trimmed()).toUpper();
                    break;
                default:
                    break;
            }
            continue;
        }
        switch (p->code) {
            case 7:
                object.layout.plotStyle = textOf(p->value.trimmed()).toLower();
                break;
            case 40:
            case 41:
            case 42:
            case 43:
                margins[p->code - 40] = n;
                break;
            case 44:
                object.layout.paperMm.setWidth(n);
                break;
            case 45:
                object.layout.paperMm.setHeight(n);
                break;
            case 46:
                object.layout.originMm.setX(n);
                break;
            case 47:
                object.layout.originMm.setY(n);
                break;
            case 72:
                object.paperUnits = n == 0 ? 25.4 : 1;
                break;
            case 73:
                object.layout.rotation = static_cast<int>(n) & 3;
                break;
            case 142:
                object.scaleNumerator = n;
                break;
            case 143:
                object.scaleDenominator = n;
                break;
            default:
                break;
        }
    }
    // The sheet's left and bottom margins are those of the paper's edges they stand on once the
    // plot is turned: a quarter turn anticlockwise puts the sheet's left on the paper's bottom
    // and its bottom on the paper's right.
    const int turn = object.layout.rotation & 3;
    object.layout.marginLeftMm = margins[turn];
    object.layout.marginBottomMm = margins[(turn + 1) % 4];
    // A paper unit prints as numerator paper units for denominator drawing units.
    const double scale = object.scaleNumerator > 0 && object.scaleDenominator > 0
                             ? object.scaleNumerator / object.scaleDenominator
                             : 1;
    object.layout.unitMm = object.paperUnits * scale;
    object.layout.limits = rectangle(object.limMin, object.limMax);
    return object;
}

class FileReader {
public:
    Model model;
    QString error;

    // starts: how many of the pairs have group code 0.
    bool read(const std::vector<Pair>& pairs, qsizetype starts)
    {
        Layer zero;
        zero.name = QStringLiteral("0");
        model.layers.insert(zero.name, zero);
        // Room for every entity the file could hold in model space, so that the list never
        // moves them as it grows.
        model.modelSpace.reserve(std::min<qsizetype>(kMaxEntities, starts));
        QByteArrayView section;
        bool sawSection = false;
        bool drawnSection = false;  // BLOCKS or ENTITIES
        bool ended = false;
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            const Pair& pair = pairs[i];
            if (pair.code == 0) {
                const QByteArrayView value = pair.value.trimmed();
                // A start with no name after it is a stray one, not a section.
                if (value == "SECTION" && i + 1 < pairs.size() && pairs[i + 1].code != 2) {
                    continue;
                }
                if (value == "SECTION" && i + 1 < pairs.size()) {
                    section = pairs[i + 1].value.trimmed();
                    drawnSection = section == "BLOCKS" || section == "ENTITIES";
                    sawSection = true;
                    ++i;
                    continue;
                }
                if (value == "ENDSEC") {
                    endMesh();
                    variable_.clear();
                    section = {};
                    drawnSection = false;
                    continue;
                }
                if (value == "EOF") {
                    ended = true;
                    break;
                }
            }
            // Some writers close the header early and go on with its variables before the next
            // section: pairs between sections are header variables too.
            if (section == "HEADER" || (section.isEmpty() && pair.code != 0)) {
                header(pair);
                continue;
            }
            if (pair.code != 0) {
                continue;
            }
            // Entities, table entries and objects: their pairs run to the next group code 0.
            // An entity's own end at an embedded object (group 101), whose codes would
            // otherwise be read as the entity's: an MTEXT's columns repeat its insertion point.
            std::size_t end = i + 1;
            std::size_t ownEnd = 0;
            while (end < pairs.size() && pairs[end].code != 0) {
                if (pairs[end].code == 101 && ownEnd == 0 && drawnSection) {
                    ownEnd = end;
                }
                ++end;
            }
            const EntityPairs entity{pair.value.trimmed(), pairs.data() + i + 1,
                                     pairs.data() + (ownEnd != 0 ? ownEnd : end),
                                     ownEnd != 0 ? pairs.data() + end : nullptr};
            i = end - 1;
            if (drawnSection) {
                if (!this->entity(entity, section == "ENTITIES")) {
                    return false;
                }
            } else if (section == "TABLES") {
                tableEntry(entity);
            } else if (section == "OBJECTS" && entity.type == "IMAGEDEF") {
                pictureDefinition(entity);
            } else if (section == "OBJECTS" && entity.type == "LAYOUT") {
                layouts_.append(readLayout(entity));
            } else if (section == "OBJECTS" && entity.type == "SORTENTSTABLE") {
                sortTable(entity);
            } else if (section == "OBJECTS" && entity.type == "MLINESTYLE") {
                multilineStyle(entity);
            }
        }
        endMesh();
        // Some programs leave out the closing EOF: a file whose last section is complete is
        // whole. One cut inside a section is not.
        if (!ended && (!section.isEmpty() || !sawSection)) {
            const int last = pairs.empty() ? 1 : pairs.back().line;
            error = damaged({QStringLiteral("it ends before its EOF"), last});
            return false;
        }
        model.limits = rectangle(limMin_, limMax_);
        model.paperLimits = rectangle(pLimMin_, pLimMax_);
        styleMultilines();
        applySortTables();
        arrangeLayouts();
        return true;
    }

private:
    void header(const Pair& pair)
    {
        if (pair.code == 9) {
            variable_ = pair.value.trimmed().toByteArray();
            return;
        }
        if (variable_ == "$ACADVER" && pair.code == 1) {
            model.version = textOf(pair.value.trimmed());
        } else if (variable_ == "$INSUNITS" && pair.code == 70) {
            model.insertionUnits = integerOf(pair.value);
        } else if (variable_ == "$MEASUREMENT" && pair.code == 70) {
            model.metric = integerOf(pair.value) == 1;
        } else if (variable_ == "$LTSCALE" && pair.code == 40) {
            const double scale = numberOf(pair.value).value_or(1);
            model.linetypeScale = scale > 0 ? scale : 1;
        } else if ((variable_ == "$DIMASZ" || variable_ == "$DIMSCALE") && pair.code == 40) {
            const double value = numberOf(pair.value).value_or(0);
            if (value > 0) {
                (variable_ == "$DIMASZ" ? dimensionArrow_ : dimensionScale_) = value;
                model.arrowSize = dimensionArrow_ * dimensionScale_;
            }
        } else if (variable_ == "$PSLTSCALE" && pair.code == 70) {
            model.paperLinetypeScale = integerOf(pair.value, 1) != 0;
        } else if (pair.code == 10 || pair.code == 20) {
            if (variable_ == "$LIMMIN") {
                setCorner(limMin_, pair.code, 10, pair.value);
            } else if (variable_ == "$LIMMAX") {
                setCorner(limMax_, pair.code, 10, pair.value);
            } else if (variable_ == "$PLIMMIN") {
                setCorner(pLimMin_, pair.code, 10, pair.value);
            } else if (variable_ == "$PLIMMAX") {
                setCorner(pLimMax_, pair.code, 10, pair.value);
            }
        }
    }

    // A picture an image shows: the file as the drawing names it, by the definition's handle.
    void pictureDefinition(const EntityPairs& definition)
    {
        QString handle, name;
        for (const Pair* p = definition.begin; p != definition.end; ++p) {
            if (p->code == 5) {
                handle = textOf(p->value.trimmed()).toUpper();
            } else if (p->code == 1) {
                name = textOf(p->value.trimmed());
            }
        }
        model.pictureNames.insert(handle, name);
    }

    void tableEntry(const EntityPairs& entry)
    {
        if (entry.type == "LAYER") {
            Layer layer;
            QString handle;
            for (const Pair* p = entry.begin; p != entry.end; ++p) {
                switch (p->code) {
                    case 2:
                        layer.name = textOf(p->value.trimmed());
                        break;
                    case 5:
                        handle = textOf(p->value.trimmed()).toUpper();
                        break;
                    case 6:
                        layer.linetype = textOf(p->value.trimmed()).toUpper();
                        break;
                    case 62: {
                        const int colour = integerOf(p->value, 7);
                        layer.off = colour < 0;
                        layer.colour = std::abs(colour);
                        break;
                    }
                    case 70:
                        layer.frozen = (integerOf(p->value) & 1) != 0;
                        break;
                    case 290:
                        layer.plots = integerOf(p->value, 1) != 0;
                        break;
                    case 370:
                        layer.lineweightMm = integerOf(p->value, -1) / 100.0;
                        break;
                    case 420:
                        layer.trueColour = static_cast<quint32>(integerOf(p->value)) & 0xFFFFFF;
                        break;
                    default:
                        break;
                }
            }
            if (!handle.isEmpty()) {
                model.layerByHandle.insert(handle, layer.name);
            }
            model.layers.insert(layer.name, layer);
        } else if (entry.type == "LTYPE") {
            QString name;
            Linetype linetype;
            for (const Pair* p = entry.begin; p != entry.end; ++p) {
                if (p->code == 2) {
                    name = textOf(p->value.trimmed()).toUpper();
                } else if (p->code == 49 && linetype.pattern.size() < 64) {
                    linetype.pattern.append(numberOf(p->value).value_or(0));
                }
            }
            model.linetypes.insert(name, linetype);
        } else if (entry.type == "STYLE") {
            QString name;
            QString file;
            TextStyle style;
            bool inAcad = false;
            for (const Pair* p = entry.begin; p != entry.end; ++p) {
                if (p->code == 2) {
                    name = textOf(p->value.trimmed()).toUpper();
                } else if (p->code == 3) {
                    file = textOf(p->value.trimmed());
                } else if (p->code == 41) {
                    style.widthFactor = numberOf(p->value).value_or(1);
                } else if (p->code == 50) {
                    style.obliqueDegrees = numberOf(p->value).value_or(0);
                } else if (p->code == 1001) {
                    inAcad = p->value.trimmed() == "ACAD";
                } else if (p->code == 1000 && inAcad && style.family.isEmpty()) {
                    style.family = textOf(p->value.trimmed());
                }
            }
            // A TrueType style names its family, or at least its file; fontconfig finds the
            // face. Shape fonts print in a sans face.
            const QString lower = file.toLower();
            if (style.family.isEmpty() &&
                (lower.endsWith(u".ttf") || lower.endsWith(u".otf") || lower.endsWith(u".ttc"))) {
                style.family = file.section(u'/', -1).section(u'\\', -1).section(u'.', 0, 0);
            }
            model.styles.insert(name, style);
        } else if (entry.type == "DIMSTYLE") {
            QString name;
            DimensionStyle style;
            for (const Pair* p = entry.begin; p != entry.end; ++p) {
                const double n = numberOf(p->value).value_or(0);
                if (p->code == 2) {
                    name = textOf(p->value.trimmed()).toUpper();
                } else if (p->code == 41 && n > 0) {
                    style.arrow = n;
                } else if (p->code == 40 && n > 0) {
                    style.scale = n;
                }
            }
            styles_.insert(name, style);
        } else if (entry.type == "BLOCK_RECORD") {
            QString handle;
            QString name;
            for (const Pair* p = entry.begin; p != entry.end; ++p) {
                if (p->code == 5) {
                    handle = textOf(p->value.trimmed()).toUpper();
                } else if (p->code == 2) {
                    name = textOf(p->value.trimmed()).toUpper();
                }
            }
            blockRecords_.insert(handle, name);
        }
    }

    bool entity(const EntityPairs& pairs, bool entitiesSection)
    {
        if (!entitiesSection && pairs.type == "BLOCK") {
            Block block;
            for (const Pair* p = pairs.begin; p != pairs.end; ++p) {
                if (p->code == 2) {
                    block.name = textOf(p->value.trimmed()).toUpper();
                } else if (p->code == 10 || p->code == 20) {
                    const double n = numberOf(p->value).value_or(0);
                    block.base =
                        p->code == 10 ? QPointF(n, block.base.y()) : QPointF(block.base.x(), n);
                } else if (p->code == 30) {
                    block.baseZ = numberOf(p->value).value_or(0);
                }
            }
            endMesh();
            block_ = block.name;
            const auto kept = model.blocks.find(block.name);
            if (kept == model.blocks.end()) {
                model.blocks.insert(block.name, block);
            } else {
                kept->base = block.base;  // paper space may have gathered entities already
                kept->baseZ = block.baseZ;
            }
            polyline_ = nullptr;
            return true;
        }
        if (!entitiesSection && pairs.type == "ENDBLK") {
            endMesh();
            block_.clear();
            polyline_ = nullptr;
            return true;
        }
        if (!entitiesSection && block_.isEmpty()) {
            return true;
        }
        if (pairs.type == "SEQEND") {
            polyline_ = nullptr;
            endMesh();
            return true;
        }
        if (pairs.type == "VERTEX") {
            if (mesh_) {
                mesh_->addVertex(pairs);
            } else if (polyline_ != nullptr) {
                addVertex(*polyline_, pairs, widths_.x(), widths_.y());
            }
            return true;
        }
        if (++entities_ > kMaxEntities) {
            error = QStringLiteral(
                        "the DXF file has more than %1 entities, more than a drawing "
                        "may hold")
                        .arg(kMaxEntities);
            return false;
        }
        EntityRead read = readEntity(pairs, names_);
        polyline_ = nullptr;
        endMesh();
        if (!read.entity) {
            return true;
        }
        if (read.definition != AttributeDefinition::None) {
            if (!entitiesSection && read.definition == AttributeDefinition::Ordinary) {
                return true;  // its inserts' attributes print in its place
            }
            if (entitiesSection) {
                std::get<Text>(read.entity->geometry).words = read.tag;
            }
        }
        const quint64 sortKey = handleNumber(pairs);
        read.entity->sortKey = sortKey;
        for (Entity& part : read.more) {
            part.sortKey = sortKey;
        }
        if (read.plane) {
            read.entity->plane = static_cast<qint32>(model.planes.size());
            model.planes.append(read.plane->seenFromAbove());
            model.frames.append(*read.plane);
        }
        const QString space = !entitiesSection  ? block_
                              : read.paperSpace ? kActivePaperSpace
                                                : QString();
        QList<Entity>& target = entitiesOf(space);
        if (!read.multilineStyle.isEmpty()) {
            multilines_.append({space, target.size(), 1 + read.more.size(), read.multilineStyle});
        }
        target.append(std::move(*read.entity));
        for (Entity& part : read.more) {
            if (target.size() < kMaxEntities) {
                target.append(std::move(part));
            }
        }
        if (pairs.type == "POLYLINE") {
            mesh_ = MeshEdges::of(pairs);
            if (mesh_) {
                meshSpace_ = space;
            } else {
                polyline_ = std::get_if<Polyline>(&target.last().geometry);
                widths_ = QPointF(read.startWidth, read.endWidth);
            }
        } else if (pairs.type == "LEADER") {
            if (auto* leader = std::get_if<Polyline>(&target.last().geometry);
                leader != nullptr && leader->arrow) {
                leader->arrowSize = leaderArrowSize(read);
            }
        }
        return true;
    }

    // A leader's arrowhead: its style's size and scale, each unless the leader overrides it.
    double leaderArrowSize(const EntityRead& read) const
    {
        const auto style = styles_.constFind(read.dimensionStyle);
        if (style == styles_.cend() && read.arrowOverride <= 0 && read.scaleOverride <= 0) {
            return 0;
        }
        const double size = read.arrowOverride > 0    ? read.arrowOverride
                            : style != styles_.cend() ? style->arrow
                                                      : dimensionArrow_;
        const double scale = read.scaleOverride > 0    ? read.scaleOverride
                             : style != styles_.cend() ? style->scale
                                                       : dimensionScale_;
        return size * scale;
    }

    // A mesh's vertices have all come: the polyline that stood for it becomes its edges, a
    // line each with the polyline's look.
    void endMesh()
    {
        if (!mesh_) {
            return;
        }
        const QList<Line> edges = mesh_->edges();
        mesh_.reset();
        QList<Entity>& target = entitiesOf(meshSpace_);
        if (target.isEmpty()) {
            return;
        }
        const Entity look = target.takeLast();
        for (const Line& edge : edges) {
            if (target.size() >= kMaxEntities) {
                break;
            }
            Entity line = look;
            line.geometry = edge;
            target.append(std::move(line));
        }
    }

    // A multiline style: its elements' colours and linetypes, in order.
    void multilineStyle(const EntityPairs& style)
    {
        QString name;
        QList<MultilineElement> elements;
        for (const Pair* p = style.begin; p != style.end; ++p) {
            if (p->code == 2) {
                name = textOf(p->value.trimmed()).toUpper();
            } else if (p->code == 49 && elements.size() < 16) {
                elements.append(MultilineElement{});
            } else if (p->code == 62 && !elements.isEmpty()) {
                elements.last().colour = integerOf(p->value, kByLayer);
            } else if (p->code == 6 && !elements.isEmpty()) {
                elements.last().linetype = textOf(p->value.trimmed()).toUpper();
            }
        }
        multilineStyles_.insert(name, elements);
    }

    // Each multiline's elements in the colours and linetypes of its style; where an element
    // is by layer, the multiline's own.
    void styleMultilines()
    {
        for (const PendingMultiline& line : multilines_) {
            const auto style = multilineStyles_.constFind(line.style);
            if (style == multilineStyles_.cend()) {
                continue;
            }
            QList<Entity>& entities = entitiesOf(line.space);
            for (qsizetype k = 0; k < line.count && line.first + k < entities.size(); ++k) {
                const MultilineElement element = style->value(k);
                Entity& part = entities[line.first + k];
                if (element.colour != kByLayer) {
                    part.colour = element.colour;
                }
                if (!element.linetype.isEmpty() && element.linetype != u"BYLAYER") {
                    part.linetype = element.linetype;
                }
            }
        }
    }

    // The number of an entity's handle (its group 5), 0 where it has none.
    static quint64 handleNumber(const EntityPairs& pairs)
    {
        for (const Pair* p = pairs.begin; p != pairs.end; ++p) {
            if (p->code == 5) {
                return p->value.trimmed().toULongLong(nullptr, 16);
            }
        }
        return 0;
    }

    // A SORTENTSTABLE: the block record it orders, and each entity's sort handle by its own.
    void sortTable(const EntityPairs& table)
    {
        bool ownPart = false;
        QString owner;
        QHash<quint64, quint64> keys;
        quint64 entity = 0;
        for (const Pair* p = table.begin; p != table.end; ++p) {
            if (p->code == 100) {
                ownPart = p->value.trimmed() == "AcDbSortentsTable";
            } else if (ownPart && p->code == 330 && owner.isEmpty()) {
                owner = textOf(p->value.trimmed()).toUpper();
            } else if (ownPart && p->code == 331) {
                entity = p->value.trimmed().toULongLong(nullptr, 16);
            } else if (ownPart && p->code == 5 && entity != 0) {
                keys.insert(entity, p->value.trimmed().toULongLong(nullptr, 16));
                entity = 0;
            }
        }
        if (!owner.isEmpty() && !keys.isEmpty()) {
            sortOrders_.insert(owner, std::move(keys));
        }
    }

    // Each space or block a sort table orders is drawn by its entities' sort handles,
    // ascending; an entity the table does not list by its own handle, and the parts an entity
    // was read as keep their place after it.
    void applySortTables()
    {
        for (auto table = sortOrders_.cbegin(); table != sortOrders_.cend(); ++table) {
            const QString name = blockRecords_.value(table.key());
            QList<Entity>* entities = name == u"*MODEL_SPACE"       ? &model.modelSpace
                                      : model.blocks.contains(name) ? &model.blocks[name].entities
                                                                    : nullptr;
            if (entities == nullptr || entities->size() < 2) {
                continue;
            }
            std::vector<std::pair<quint64, qsizetype>> keyed;
            keyed.reserve(static_cast<std::size_t>(entities->size()));
            quint64 last = 0;
            for (qsizetype i = 0; i < entities->size(); ++i) {
                const quint64 own = (*entities)[i].sortKey;
                last = own != 0 ? table.value().value(own, own) : last;
                keyed.emplace_back(last, i);
            }
            std::stable_sort(keyed.begin(), keyed.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            QList<Entity> sorted;
            sorted.reserve(entities->size());
            for (const auto& [key, index] : keyed) {
                sorted.append(std::move((*entities)[index]));
            }
            *entities = std::move(sorted);
        }
    }

    // The entities of a space: model space's for the empty name, else the block's of that name
    // (paper space's gathered under kActivePaperSpace).
    QList<Entity>& entitiesOf(const QString& space)
    {
        if (space.isEmpty()) {
            return model.modelSpace;
        }
        Block& block = model.blocks[space];
        block.name = space;
        return block.entities;
    }

    // Layouts in tab order with their paper-space blocks; model space's own is left out. A file
    // without layouts (before R2000) has one if its paper space holds anything.
    void arrangeLayouts()
    {
        for (LayoutObject& object : layouts_) {
            Layout& layout = object.layout;
            layout.block = blockRecords_.value(object.blockRecord);
            if (layout.block == u"*MODEL_SPACE") {
                model.modelPlotStyle = layout.plotStyle;
                continue;
            }
            if (layout.block.isEmpty()) {
                continue;
            }
            model.layouts.append(layout);
        }
        std::stable_sort(model.layouts.begin(), model.layouts.end(),
                         [](const Layout& a, const Layout& b) { return a.tabOrder < b.tabOrder; });
        if (layouts_.isEmpty() && model.blocks.contains(kActivePaperSpace)) {
            Layout layout;
            layout.name = QStringLiteral("Layout1");
            layout.block = kActivePaperSpace;
            layout.limits = model.paperLimits;
            model.layouts.append(layout);
        }
    }

    QByteArray variable_;
    double dimensionArrow_ = 2.5, dimensionScale_ = 1;
    std::optional<QPointF> limMin_, limMax_, pLimMin_, pLimMax_;
    QHash<QString, QString> blockRecords_;  // handle to block name
    // The sort tables' orders by the handle of the block record each orders: each entity's sort
    // handle by its own handle's number.
    QHash<QString, QHash<quint64, quint64>> sortOrders_;
    struct MultilineElement {
        int colour = kByLayer;
        QString linetype;
    };
    QHash<QString, QList<MultilineElement>> multilineStyles_;  // by upper-case name
    // Multilines read, to be styled once their styles are known: where their elements stand.
    struct PendingMultiline {
        QString space;
        qsizetype first = 0;
        qsizetype count = 0;
        QString style;
    };
    QList<PendingMultiline> multilines_;
    struct DimensionStyle {
        double arrow = 2.5;  // DIMASZ
        double scale = 1;    // DIMSCALE; 0 in a file means paper space's, taken as 1
    };
    QHash<QString, DimensionStyle> styles_;  // by upper-case name
    QList<LayoutObject> layouts_;
    QString block_;                  // the block whose entities are being read
    Polyline* polyline_ = nullptr;   // a POLYLINE taking its VERTEXes
    std::optional<MeshEdges> mesh_;  // a mesh POLYLINE taking its VERTEXes
    QString meshSpace_;  // the block the mesh's polyline is last in; empty for model space
    QPointF widths_;
    qsizetype entities_ = 0;
    Names names_;
};

}  // namespace

bool looksLikeDxf(QByteArrayView start)
{
    if (isBinaryDxf(start)) {
        return true;
    }
    const QByteArray plain = withPlainLineEnds(start.toByteArray());
    const QByteArrayView head(plain);
    // Comments (999) may come first; then group code 0 and SECTION.
    qsizetype at = 0;
    while (at < head.size()) {
        qsizetype end = head.indexOf('\n', at);
        if (end < 0) {
            return false;
        }
        const QByteArrayView code = head.sliced(at, end - at).trimmed();
        const qsizetype valueEnd = head.indexOf('\n', end + 1);
        const QByteArrayView value =
            head.sliced(end + 1, (valueEnd < 0 ? head.size() : valueEnd) - end - 1).trimmed();
        if (code == "999") {
            at = valueEnd < 0 ? head.size() : valueEnd + 1;
            continue;
        }
        return code == "0" && value == "SECTION";
    }
    return false;
}

Reading read(const QByteArray& bytes)
{
    int passedOver = 0;
    auto text = asUtf8Text(bytes, &passedOver);
    if (const auto* damage = std::get_if<Damage>(&text)) {
        return {std::nullopt, damaged(*damage)};
    }
    const QByteArray& utf8 = std::get<QByteArray>(text);
    qsizetype starts = 0;
    auto split = splitPairs(utf8, &starts);
    if (const auto* damage = std::get_if<Damage>(&split)) {
        return {std::nullopt, damaged(*damage)};
    }
    FileReader reader;
    if (!reader.read(std::get<std::vector<Pair>>(split), starts)) {
        return {std::nullopt, reader.error};
    }
    if (passedOver > 0) {
        reader.model.notes << QStringLiteral(
            "text the file's classes or preview hold is not in its code page; those draw "
            "nothing and were passed over");
    }
    return {std::move(reader.model), {}};
}

}  // namespace orvanta::dxf
