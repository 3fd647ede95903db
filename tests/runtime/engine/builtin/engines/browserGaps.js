// The browser members the two engines need that the runtime does not offer: of WebGL 1, vertex
// array objects (OES_vertex_array_object, without which pixi.js 8 refuses to start) and instanced
// drawing (ANGLE_instanced_arrays, without which Phaser 4 refuses to start); of the 2D context,
// resetTransform (pixi.js's text); of nodes, remove (pixi.js). The runtime's runs of the engine scenes lend them here, in
// script over what the runtime has, and only there: the runtime itself gains nothing.
(function () {
    var context2d = CanvasRenderingContext2D.prototype;
    if (typeof context2d.resetTransform !== 'function')
        context2d.resetTransform = function () { this.setTransform(1, 0, 0, 1, 0, 0); };
    var node = Node.prototype;
    if (typeof node.remove !== 'function') {
        node.remove = function () {
            var parent = this.parentNode;
            if (parent)
                parent.removeChild(this);
        };
    }
})();

(function () {
    var proto = WebGLRenderingContext.prototype;
    var ARRAY_BUFFER = 0x8892;
    var ELEMENT_ARRAY_BUFFER = 0x8893;
    var ATTRIBUTES = 16;
    var BYTES = { 0x1400: 1, 0x1401: 1, 0x1402: 2, 0x1403: 2, 0x1404: 4, 0x1405: 4, 0x1406: 4 };
    var original = {};
    ['bindBuffer', 'enableVertexAttribArray', 'disableVertexAttribArray', 'vertexAttribPointer',
        'getExtension', 'getSupportedExtensions', 'drawArrays', 'drawElements'].forEach(function (name) {
        original[name] = proto[name];
    });

    function makeArrayState() {
        var attributes = [];
        for (var i = 0; i < ATTRIBUTES; i++)
            attributes.push({ enabled: false, pointer: null, divisor: 0 });
        return { elementBuffer: null, attributes: attributes };
    }

    var contexts = new WeakMap();
    function stateOf(gl) {
        var state = contexts.get(gl);
        if (!state) {
            var fallback = makeArrayState();
            state = { fallback: fallback, current: fallback, arrayBuffer: null };
            contexts.set(gl, state);
        }
        return state;
    }

    proto.bindBuffer = function (target, buffer) {
        var state = stateOf(this);
        if (target === ARRAY_BUFFER)
            state.arrayBuffer = buffer;
        else if (target === ELEMENT_ARRAY_BUFFER)
            state.current.elementBuffer = buffer;
        return original.bindBuffer.call(this, target, buffer);
    };
    proto.enableVertexAttribArray = function (index) {
        if (index < ATTRIBUTES)
            stateOf(this).current.attributes[index].enabled = true;
        return original.enableVertexAttribArray.call(this, index);
    };
    proto.disableVertexAttribArray = function (index) {
        if (index < ATTRIBUTES)
            stateOf(this).current.attributes[index].enabled = false;
        return original.disableVertexAttribArray.call(this, index);
    };
    proto.vertexAttribPointer = function (index, size, type, normalized, stride, offset) {
        var state = stateOf(this);
        if (index < ATTRIBUTES) {
            state.current.attributes[index].pointer = {
                buffer: state.arrayBuffer, size: size, type: type, normalized: normalized, stride: stride, offset: offset,
            };
        }
        return original.vertexAttribPointer.call(this, index, size, type, normalized, stride, offset);
    };

    function pointAt(gl, index, pointer, offset) {
        original.bindBuffer.call(gl, ARRAY_BUFFER, pointer.buffer);
        original.vertexAttribPointer.call(gl, index, pointer.size, pointer.type, pointer.normalized, pointer.stride, offset);
    }

    // Makes an array state the GL's own: its element buffer, enabled attributes and pointers.
    function apply(gl, array) {
        var state = stateOf(gl);
        state.current = array;
        original.bindBuffer.call(gl, ELEMENT_ARRAY_BUFFER, array.elementBuffer);
        array.attributes.forEach(function (attribute, index) {
            if (attribute.enabled)
                original.enableVertexAttribArray.call(gl, index);
            else
                original.disableVertexAttribArray.call(gl, index);
            if (attribute.pointer)
                pointAt(gl, index, attribute.pointer, attribute.pointer.offset);
        });
        original.bindBuffer.call(gl, ARRAY_BUFFER, state.arrayBuffer);
    }

    function vertexArrays(gl) {
        return {
            VERTEX_ARRAY_BINDING_OES: 0x85B5,
            createVertexArrayOES: function () { return { arrayState: makeArrayState() }; },
            deleteVertexArrayOES: function (array) {
                if (array && stateOf(gl).current === array.arrayState)
                    apply(gl, stateOf(gl).fallback);
            },
            isVertexArrayOES: function (array) { return !!(array && array.arrayState); },
            bindVertexArrayOES: function (array) { apply(gl, array ? array.arrayState : stateOf(gl).fallback); },
        };
    }

    // Draws each instance on its own, each divided attribute pointed at that instance's values.
    function eachInstance(gl, instances, draw) {
        var state = stateOf(gl);
        var divided = [];
        state.current.attributes.forEach(function (attribute, index) {
            if (attribute.enabled && attribute.divisor > 0 && attribute.pointer)
                divided.push([index, attribute]);
        });
        for (var i = 0; i < instances; i++) {
            divided.forEach(function (entry) {
                var p = entry[1].pointer;
                var stride = p.stride || p.size * (BYTES[p.type] || 4);
                pointAt(gl, entry[0], p, p.offset + Math.floor(i / entry[1].divisor) * stride);
            });
            draw();
        }
        divided.forEach(function (entry) { pointAt(gl, entry[0], entry[1].pointer, entry[1].pointer.offset); });
        original.bindBuffer.call(gl, ARRAY_BUFFER, state.arrayBuffer);
    }

    function instancedArrays(gl) {
        return {
            VERTEX_ATTRIB_ARRAY_DIVISOR_ANGLE: 0x88FE,
            vertexAttribDivisorANGLE: function (index, divisor) {
                if (index < ATTRIBUTES)
                    stateOf(gl).current.attributes[index].divisor = divisor;
            },
            drawArraysInstancedANGLE: function (mode, first, count, instances) {
                eachInstance(gl, instances, function () { original.drawArrays.call(gl, mode, first, count); });
            },
            drawElementsInstancedANGLE: function (mode, count, type, offset, instances) {
                eachInstance(gl, instances, function () { original.drawElements.call(gl, mode, count, type, offset); });
            },
        };
    }

    var lent = { OES_vertex_array_object: vertexArrays, ANGLE_instanced_arrays: instancedArrays };
    var made = new WeakMap();
    proto.getExtension = function (name) {
        if (!Object.prototype.hasOwnProperty.call(lent, name))
            return original.getExtension.call(this, name);
        var extensions = made.get(this);
        if (!extensions) {
            extensions = {};
            made.set(this, extensions);
        }
        if (!extensions[name])
            extensions[name] = lent[name](this);
        return extensions[name];
    };
    proto.getSupportedExtensions = function () {
        var own = original.getSupportedExtensions.call(this) || [];
        return own.concat(Object.keys(lent).filter(function (name) { return own.indexOf(name) < 0; }));
    };
})();
