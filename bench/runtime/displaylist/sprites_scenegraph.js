// The sprites kept as a script scene graph, as game engines keep them: a stage holding 100
// containers of 100 sprites, every node with its own transform (position, scale, rotation,
// anchor), alpha and visibility, a change marking the node's local matrix for a rebuild. Per
// frame the script moves the sprites, walks the graph from the stage down (world matrices and
// alpha, visible sprites' quads batched into one vertex array: "fill"), then makes the same
// WebGL calls as the minimal batcher ("calls"), GL's completion apart. Needs sprites_common.js.
(function () {
    var B = SpritesBench, COUNT = B.COUNT, GROUPS = 100;
    var stage = null, sprites = [], at = { x: 0, y: 0 };
    var vertices = new Float32Array(COUNT * 16);

    function Node() {
        this._x = 0; this._y = 0; this._scaleX = 1; this._scaleY = 1; this._rotation = 0;
        this.anchorX = 0; this.anchorY = 0; this.alpha = 1; this.visible = true;
        this.parent = null; this.children = []; this.frame = null;
        this.localDirty = true;
        this.a = 1; this.b = 0; this.c = 0; this.d = 1; this.tx = 0; this.ty = 0;
        this.wa = 1; this.wb = 0; this.wc = 0; this.wd = 1; this.wtx = 0; this.wty = 0; this.worldAlpha = 1;
    }
    ['x', 'y', 'scaleX', 'scaleY', 'rotation'].forEach(function (name) {
        var field = '_' + name;
        Object.defineProperty(Node.prototype, name, {
            get: function () { return this[field]; },
            set: function (value) {
                if (this[field] !== value) {
                    this[field] = value;
                    this.localDirty = true;
                }
            },
        });
    });
    Node.prototype.addChild = function (child) {
        child.parent = this;
        this.children.push(child);
    };
    // The local matrix from the properties, then the world matrix and alpha from the parent's.
    Node.prototype.updateTransform = function (parent) {
        if (this.localDirty) {
            this.localDirty = false;
            var r = this._rotation * Math.PI / 180, cos = r ? Math.cos(r) : 1, sin = r ? Math.sin(r) : 0;
            this.a = cos * this._scaleX; this.b = sin * this._scaleX;
            this.c = -sin * this._scaleY; this.d = cos * this._scaleY;
            this.tx = this._x - (this.a * this.anchorX + this.c * this.anchorY);
            this.ty = this._y - (this.b * this.anchorX + this.d * this.anchorY);
        }
        this.wa = parent.wa * this.a + parent.wc * this.b;
        this.wb = parent.wb * this.a + parent.wd * this.b;
        this.wc = parent.wa * this.c + parent.wc * this.d;
        this.wd = parent.wb * this.c + parent.wd * this.d;
        this.wtx = parent.wa * this.tx + parent.wc * this.ty + parent.wtx;
        this.wty = parent.wb * this.tx + parent.wd * this.ty + parent.wty;
        this.worldAlpha = parent.worldAlpha * this.alpha;
    };

    // Depth first from the stage: answers how many quads went into the vertex array.
    function render(node, quads) {
        var children = node.children;
        for (var i = 0; i < children.length; i++) {
            var child = children[i];
            if (!child.visible || child.alpha <= 0)
                continue;
            child.updateTransform(node);
            var f = child.frame;
            if (f) {
                var a = child.wa, b = child.wb, c = child.wc, d = child.wd, tx = child.wtx, ty = child.wty;
                var w = f.w, h = f.h, o = quads * 16;
                vertices[o] = tx; vertices[o + 1] = ty; vertices[o + 2] = f.u0; vertices[o + 3] = f.v0;
                vertices[o + 4] = a * w + tx; vertices[o + 5] = b * w + ty; vertices[o + 6] = f.u1; vertices[o + 7] = f.v0;
                vertices[o + 8] = a * w + c * h + tx; vertices[o + 9] = b * w + d * h + ty;
                vertices[o + 10] = f.u1; vertices[o + 11] = f.v1;
                vertices[o + 12] = c * h + tx; vertices[o + 13] = d * h + ty; vertices[o + 14] = f.u0; vertices[o + 15] = f.v1;
                quads++;
            }
            if (child.children.length)
                quads = render(child, quads);
        }
        return quads;
    }

    function build() {
        stage = new Node();
        var frames = [0, 1, 2, 3].map(function (cell) {
            var u = (cell % 2) * 0.5, v = ((cell >> 1) % 2) * 0.5;
            return { w: 16, h: 16, u0: u, v0: v, u1: u + 0.5, v1: v + 0.5 };
        });
        var perGroup = COUNT / GROUPS;
        for (var g = 0; g < GROUPS; g++) {
            var group = new Node();
            stage.addChild(group);
            for (var k = g * perGroup; k < (g + 1) * perGroup; k++) {
                var sprite = new Node();
                sprite.frame = frames[k % 4];
                group.addChild(sprite);
                sprites.push(sprite);
            }
        }
        return { vertices: vertices, fill: fill };
    }

    function fill(frame) {
        for (var k = 0; k < COUNT; k++) {
            B.place(k, frame, at);
            sprites[k].x = at.x;
            sprites[k].y = at.y;
        }
        return render(stage, 0);
    }
    B.runScriptRenderer('scenegraph', build);
})();
