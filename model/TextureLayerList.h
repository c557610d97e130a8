#pragma once
// TextureLayerList: the texture layers of one overlay pass, with the index of
// the current layer and the textures folder the layer file names are relative
// to (the factory settings root followed by "/Textures/").
//
// Invariant kept by Validate: either the list is empty and current is -1, or
// current indexes an existing layer. Loading the layer images and blending
// them belong to the film stages.

#include <QString>
#include <memory>
#include <vector>

#include "model/SingleLayer.h"

class TextureLayerList {
public:
    // An empty list, then cleared.
    TextureLayerList();

    // current = -1, every layer released, folder = the textures folder.
    void Clear();

    // Appends a layer with the reset values, makes it current and returns its
    // index.
    int AddLayer();

    // The layer at the index; the caller keeps the index below Count().
    std::shared_ptr<SingleLayer>& At(int index);
    const std::shared_ptr<SingleLayer>& At(int index) const;
    int Count() const { return static_cast<int>(layers.size()); }

    // Restores the invariant, clearing the list when current is out of range.
    void Validate();

    // Reads the whole-list text of older settings: the layer count, the
    // current index, then one equal share of the remaining fields per layer
    // (a lead value, then the layer's 9 or 13 fields).
    void FromLegacyString(const QString& text);

    int current = -1;
    std::vector<std::shared_ptr<SingleLayer>> layers;
    QString folder;
};

// The folder texture file names are relative to: the factory settings root
// followed by "/Textures/" ("/Textures/" alone when the root is missing).
QString TexturesFolder();
