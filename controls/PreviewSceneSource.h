#pragma once
// What the controls that pick a point in the preview need of the editor window: its preview
// scene, whose first view maps screen positions into image positions. The window implements it;
// a control made for a window without it picks nothing.

class QGraphicsScene;

class PreviewSceneSource {
public:
    virtual QGraphicsScene* PreviewScene() const = 0;

protected:
    ~PreviewSceneSource() = default;
};
