// DOMParser from the XML parser script, on the kind of XML games load: a texture atlas.
(function () {
    var T = VelmoTest;

    var ATLAS = [
        '<?xml version="1.0" encoding="UTF-8"?>',
        '<!-- made by a texture packer -->',
        '<TextureAtlas imagePath="sheet.png" xmlns:meta="urn:velmo:meta">',
        '  <meta:info app="packer &amp; co" version="1.2"/>',
        '  <SubTexture name="hero_0" x="0" y="0" width="64" height="80" frameX="-2" frameWidth="68"/>',
        '  <SubTexture name="hero_1" x="64" y="0" width="64" height="80"/>',
        '  <SubTexture name="coin &quot;gold&quot;" x="128" y="0" width="32" height="32" rotated="true"/>',
        '  <notes><![CDATA[<not markup> & raw]]></notes>',
        '  <title>Sprites &lt;1&gt; &#x4E2D;&#25991;</title>',
        '</TextureAtlas>',
    ].join('\n');

    T.test('a texture atlas parses into elements and attributes', function () {
        var doc = new DOMParser().parseFromString(ATLAS, 'text/xml');
        var root = doc.documentElement;
        T.eq(root.nodeName, 'TextureAtlas');
        T.eq(root.getAttribute('imagePath'), 'sheet.png');
        var frames = doc.getElementsByTagName('SubTexture');
        T.eq(frames.length, 3);
        var names = [];
        for (var i = 0; i < frames.length; i++)
            names.push(frames[i].getAttribute('name'));
        T.same(names, ['hero_0', 'hero_1', 'coin "gold"']);
        T.same(['x', 'y', 'width', 'height', 'frameX', 'frameWidth'].map(function (name) {
            return Number(frames[0].getAttribute(name));
        }), [0, 0, 64, 80, -2, 68]);
        T.eq(frames[1].hasAttribute('frameX'), false);
        T.eq(frames[2].getAttribute('rotated'), 'true');
    });

    T.test('text, CDATA, character references and namespaces', function () {
        var doc = new DOMParser().parseFromString(ATLAS, 'text/xml');
        T.eq(doc.getElementsByTagName('notes')[0].textContent, '<not markup> & raw');
        T.eq(doc.getElementsByTagName('title')[0].textContent, 'Sprites <1> \u4e2d\u6587');
        var info = doc.getElementsByTagName('meta:info')[0];
        T.eq(info.namespaceURI, 'urn:velmo:meta');
        T.eq(info.localName, 'info');
        T.eq(info.getAttribute('app'), 'packer & co');
        var elements = 0;
        for (var node = doc.documentElement.firstChild; node; node = node.nextSibling) {
            if (node.nodeType === 1)
                elements++;
        }
        T.eq(elements, 6, 'element children of the root');
    });

    T.test('malformed XML is reported, not thrown', function () {
        var lines = T.captureConsole();
        var doc = new DOMParser().parseFromString('<a><b></a>', 'text/xml');
        T.ok(doc !== null && typeof doc === 'object', 'a document comes back');
        T.ok(lines.length > 0, 'the parser reported the problem');
    });

    T.finish();
})();
