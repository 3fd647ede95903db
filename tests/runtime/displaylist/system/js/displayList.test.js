// The display list inside the running game (--option nativeRender=1): the writer and the native
// handles together, and a soak that makes and drops handles and render buffers every frame with
// forced collections while the display list draws.
(function () {
    var T = VelmoTest;
    var N = velmo_native;

    function frame() {
        N.updateNativeRender();
        N.nrRender();
        T.advance(1, 1 / 60);
    }

    T.test('the writer is installed with the handle classes', function () {
        T.eq(typeof N.NativeDisplayObject, 'function');
        T.eq(N.nrABIVersion, 5);
        T.ok(N.NrNode && N.NativeBitmapData && N.NativeFilter && N.NativeRenderBuffer);
        T.eq(new N.NrNode(1).nativeId > 0, true);
    });

    var stage;
    T.test('commands written by script reach the nodes', function () {
        N.initNativeRender();
        N.nrResize(64, 64);
        stage = new N.NativeDisplayObject(13);
        var node = new N.NativeDisplayObject(0);
        stage.addChildAt(node, 0);
        node.setX(10);
        node.setY(20);
        N.updateNativeRender();
        T.eq(N.nrLocalToGlobal(node.id, 1, 2), '11.000000,22.000000');
        T.eq(N.nrLocalToGlobal(0, 1, 2), '0,0');
        T.eq(N.nrGetTextWidth(node.id), -1);
        var pixels = new Uint8Array(4);
        N.nrGetPixels(0, 0, 1, 1, pixels);
        var floats = new Float32Array([7, 7, 7, 7]);
        N.nrGetPixels(0, 0, 1, 1, floats);
        T.eq(floats[0], 7, 'a Float32Array is refused');
    });

    // A collection, then two frames: a collected handle's object is freed after the next flush.
    function settle() {
        VelmoTestHost.collectGarbage();
        frame();
        frame();
        return VelmoTestHost.displayListCounts();
    }

    T.test('handles made and dropped every frame for 300 frames', function () {
        var image = { $nrRenderTextureId: 0 };
        var before = settle();
        var kinds = ['nodes', 'filters', 'bitmapData', 'renderTargets', 'stageChildren'];
        var most = {}, seen = {};
        kinds.forEach(function (kind) { most[kind] = seen[kind] = 0; });
        for (var f = 0; f < 300; f++) {
            for (var k = 0; k < 10; k++) {
                var node = new N.NativeDisplayObject(1);
                var data = new N.NativeBitmapData();
                var surface = new N.NativeRenderSurface(null, 8, 8, false);
                image.$nrRenderTextureId = surface.$nrRenderTextureId;
                N.activateBuffer({ surface: surface, width: 8, height: 8 });
                N.activateBuffer(null);
                N.NativeDisplayObject.setSourceToNativeBitmapData(data, image);
                node.setTexture({ $bitmapData: { $id: data.nativeId, source: image }, bitmapWidth: 8,
                    bitmapHeight: 8, textureWidth: 8, textureHeight: 8, sourceWidth: 8, sourceHeight: 8 });
                if (k % 2)
                    stage.addChildAt(node, 0);
                var filter = new N.NativeFilter();
                T.ok(filter.nativeId > 0);
            }
            var made = VelmoTestHost.displayListCounts();
            kinds.forEach(function (kind) { seen[kind] = Math.max(seen[kind], made[kind] - before[kind]); });
            VelmoTestHost.collectGarbage();
            frame();
            var now = VelmoTestHost.displayListCounts();
            kinds.forEach(function (kind) { most[kind] = Math.max(most[kind], now[kind] - before[kind]); });
        }
        // 3,000 of each made; the collector may keep the last frames' few (it scans the stack
        // conservatively), never a growing share.
        var after = settle();
        VelmoTestHost.print('soak: at once ' + JSON.stringify(seen) + ', held ' + JSON.stringify(most) +
            ', start ' + JSON.stringify(before) + ', end ' + JSON.stringify(after));
        kinds.forEach(function (kind) {
            T.ok(most[kind] <= 60, kind + ' held at most ' + most[kind] + ' over the start during the soak');
            T.ok(after[kind] - before[kind] <= 20, kind + ' left ' + (after[kind] - before[kind]) + ' over the start');
        });
        ['nodes', 'filters', 'bitmapData', 'renderTargets'].forEach(function (kind) {
            T.ok(seen[kind] >= 10, 'the soak made its ' + kind + ' (' + seen[kind] + ' at once)');
        });
    });

    T.finish();
})();
